#pragma once

#include <QSlider>

// The target's slider, keyed and drawn as Windows' track bar is by default:
// Up and PageUp lower the value and Down and PageDown raise it (Left, Right,
// Home and End as every slider has them), and no part of the groove is filled
// as a selection range, under every style. A press and release of the left
// button on it is a click, on the thumb or the track, moved or not.
class TargetSlider : public QSlider
{
    Q_OBJECT

public:
    explicit TargetSlider(QWidget *parent = nullptr);

signals:
    void clicked();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};
