#pragma once

#include <QWidget>

#include <vector>

// A QR code of a text, as large as the widget allows, black on white with
// its quiet zone.
class QrCodeView final : public QWidget
{
    Q_OBJECT

public:
    explicit QrCodeView(QWidget *parent = nullptr);

    void setText(const QString &text);
    int modules() const { return m_size; }
    bool isDark(int x, int y) const { return m_dark[static_cast<std::size_t>(y * m_size + x)]; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_size = 0;
    std::vector<bool> m_dark;
};
