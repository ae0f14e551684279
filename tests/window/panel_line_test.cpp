/*
 * Draws the same text with a PanelLine and with a plain QLabel, both set up alike, and requires
 * the two pictures to match pixel for pixel. Each row gives a text, a background, an image format
 * and a pixel ratio. Both widgets go through one loop, which collects their images for the
 * comparison at the end.
 */
#include "panel_line.h"
#include "window_fixture.h"

#include <QLabel>
#include <QTest>

// A panel's line, drawn its own quick way, against a plain label.
class PanelLineTest : public QObject
{
    Q_OBJECT

private slots:
    void runningTimesLookAsALabelShowsThem_data();
    void runningTimesLookAsALabelShowsThem();
};

void PanelLineTest::runningTimesLookAsALabelShowsThem_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QImage::Format>("format");
    QTest::addColumn<qreal>("ratio");
    QTest::newRow("running") << "12.345" << kRunning << QImage::Format_RGB32 << 1.0;
    QTest::newRow("every digit") << "67.890" << kRunning << QImage::Format_RGB32 << 1.0;
    QTest::newRow("long") << "123456.789" << kRunning << QImage::Format_RGB32 << 1.0;
    QTest::newRow("finished") << "0.016" << kFinished << QImage::Format_RGB32 << 1.0;
    QTest::newRow("with alpha") << "29.500" << kRunning << QImage::Format_ARGB32_Premultiplied << 1.0;
    QTest::newRow("twice the pixels") << "34.567" << kRunning << QImage::Format_RGB32 << 2.0;
    QTest::newRow("one and a half") << "8.901" << kRunning << QImage::Format_RGB32 << 1.5;
    QTest::newRow("state word") << "計算中" << kRunning << QImage::Format_RGB32 << 1.0;
}

void PanelLineTest::runningTimesLookAsALabelShowsThem()
{
    QFETCH(QString, text);
    QFETCH(QColor, background);
    QFETCH(QImage::Format, format);
    QFETCH(qreal, ratio);
    PanelLine line(text);
    QLabel label(text);
    QList<QImage> drawn;
    // The cast makes both entries QLabel pointers, as one braced list needs. The line goes first,
    // so drawn[0] is its image and drawn[1] the label's.
    for (QLabel *each : {static_cast<QLabel *>(&line), &label}) {
        each->setFixedSize(twips(0, 0, 855, 255).size());
        QPalette palette = each->palette();
        palette.setColor(QPalette::Window, background);
        each->setPalette(palette);
        each->setAutoFillBackground(true);
        // Painted into an image, as into a window's backing store.
        QImage image(each->size() * ratio, format);
        image.setDevicePixelRatio(ratio);
        // The line's last text must leave nothing behind.
        each->setText(QStringLiteral("888888.888"));
        image.fill(Qt::magenta);
        each->render(&image);
        each->setText(text);
        // Wiping the image takes away the eights just drawn, so old text can now show only if the
        // widget itself kept it.
        image.fill(Qt::magenta);
        each->render(&image);
        drawn << image;
    }
    // Drawn from glyphs, the line must look exactly as the label draws it.
    QCOMPARE(drawn[0], drawn[1]);
    // grab() paints into a pixmap of its own, so the row's format and ratio play no part in this
    // comparison.
    QCOMPARE(line.grab().toImage(), label.grab().toImage());
}

QTEST_MAIN(PanelLineTest)
#include "panel_line_test.moc"
