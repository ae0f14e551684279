#pragma once

#include <QWidget>

// Has a screen reader say a text now, on behalf of a control. From Qt 6.8 on
// that is an announcement. Before it, Qt's AT-SPI bridge has no announcement,
// drops alerts and sends name changes without the name (Orca says nothing of
// them), so the announcer is itself an accessible notification without
// size, named by the text and shown anew for each: screen readers speak a
// notification as it shows, whatever holds the focus.
class Announcer : public QWidget
{
    Q_OBJECT

public:
    explicit Announcer(QWidget *parent);

    void announce(QWidget *control, const QString &text);

signals:
    void announced(const QString &text);
};
