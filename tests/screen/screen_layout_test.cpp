/*
 * Renders scenes to images off screen and checks them pixel by pixel. A scripted round fills a
 * ScreenObserver, ScreenLayout turns its state into a Scene for one size, and ScreenPainter draws
 * that scene. The first test draws it with and without its texts and takes the difference as the
 * texts' ink, which it measures against the boxes. The second compares an image kept up to date in
 * small parts with one painted whole at the same moment.
 */
#include "qr_modules.h"
#include "screen_layout.h"
#include "screen_painter.h"
#include "screen_scenes.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <cmath>

using screen_scenes::Round;

// Lets Qt Test carry the enum in a data column; addColumn and QFETCH need the type to be known to
// Qt's meta-type system.
Q_DECLARE_METATYPE(Round)

namespace {

// Many hours after the clocks started, so running times are long.
constexpr std::int64_t kNow = screen_scenes::kStart + 99'999'000'000;

// The same scene twice, equal in all but the texts, so that a pixel that differs belongs to a
// text.
struct Rendered
{
    QImage withTexts;
    QImage underTexts;
};

// Both images have size times ratio device pixels, so 1280x720 at 1.5 gives 1920x1080. The scene
// stays in logical pixels, because the device pixel ratio makes the painter scale it.
Rendered render(const Scene &scene, const QSize &size, qreal ratio, const QrModules &qr)
{
    Rendered images;
    for (QImage *image : {&images.withTexts, &images.underTexts}) {
        *image = QImage((QSizeF(size) * ratio).toSize(), QImage::Format_RGB32);
        image->setDevicePixelRatio(ratio);
        QPainter painter(image);
        const QRect all(QPoint(0, 0), size);
        if (image == &images.withTexts) {
            ScreenPainter::paint(painter, scene, ScreenLayout::kRevealSteps, kNow, qr, all);
        } else {
            // A new QImage holds undefined pixels, so the background must be filled in here before
            // the parts under the texts go on. A pixel left out would be taken for ink.
            painter.fillRect(all, scene.background);
            ScreenPainter::paintUnderTexts(painter, scene, ScreenLayout::kRevealSteps, qr, all);
        }
    }
    return images;
}

// The ink of the texts: the pixels that the texts changed.
bool inked(const Rendered &images, int x, int y)
{
    return images.withTexts.pixel(x, y) != images.underTexts.pixel(x, y);
}

// The height, in logical pixels, of the ink inside a box.
qreal inkHeight(const Rendered &images, const QRectF &box, qreal ratio)
{
    // The box is logical and the pixels are device pixels, so it is scaled up, then cut to the
    // image, because reading a pixel outside would fail.
    const QRect device
        = QRectF(box.topLeft() * ratio, box.size() * ratio).toAlignedRect().intersected(images.withTexts.rect());
    int top = -1;
    int bottom = -1;
    for (int y = device.top(); y <= device.bottom(); ++y) {
        for (int x = device.left(); x <= device.right(); ++x) {
            if (inked(images, x, y)) {
                if (top < 0)
                    top = y;
                bottom = y;
                // One inked pixel settles the row, so the rest of it is skipped. The first such
                // row sets the top, and the bottom moves down with each later one.
                break;
            }
        }
    }
    // Both rows count, hence the + 1: ink from row 30 to row 89 at ratio 1.5 is 60 device pixels,
    // or 40 logical ones. A box without ink gives 0.
    return top < 0 ? 0 : (bottom - top + 1) / ratio;
}

bool isTime(const QString &text)
{
    return !text.isEmpty() && text.at(0).isDigit();
}

} // namespace

// The room's screen drawn at every size it is made for: nothing overlaps,
// nothing reaches beyond its box or the screen, and the letters, times,
// countdown and podium stand as tall as a room needs.
class ScreenLayoutTest : public QObject
{
    Q_OBJECT

private slots:
    void everythingFitsAndReads_data();
    void everythingFitsAndReads();
    void refreshedPartsDrawWhatAWholePaintDraws();
};

void ScreenLayoutTest::everythingFitsAndReads_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<Round>("round");
    QTest::addColumn<int>("players");
    QTest::addColumn<bool>("joining");
    struct Screen
    {
        const char *name;
        QSize size;
        qreal ratio;
    };
    // The sizes of old projectors, TVs and monitors, 4:3 to 21:9, and pixel
    // ratios beside 1 (a 4K TV the system scales by 2, a laptop's 1.5).
    const Screen screens[] = {
        {"1024x768", {1024, 768}, 1},   {"1280x720", {1280, 720}, 1},     {"1920x1080", {1920, 1080}, 1},
        {"3840x2160", {3840, 2160}, 1}, {"1920x1080@2", {1920, 1080}, 2}, {"1280x720@1.5", {1280, 720}, 1.5},
        {"2560x1080", {2560, 1080}, 1}, {"1600x1200", {1600, 1200}, 1},
    };
    const std::pair<const char *, Round> rounds[] = {
        {"ready", Round::Ready},     {"running", Round::Running},     {"stopped", Round::Stopped},
        {"hidden", Round::Hidden},   {"countdown", Round::Countdown}, {"started", Round::Started},
        {"results", Round::Results},
    };
    for (const Screen &screen : screens) {
        for (const auto &[roundName, round] : rounds) {
            for (const int players : {2, 26}) {
                for (const bool joining : {false, true}) {
                    QTest::addRow("%s %s %d%s", screen.name, roundName, players, joining ? " joining" : "")
                        << screen.size << screen.ratio << round << players << joining;
                }
            }
        }
    }
}

void ScreenLayoutTest::everythingFitsAndReads()
{
    QFETCH(QSize, size);
    QFETCH(qreal, ratio);
    QFETCH(Round, round);
    QFETCH(int, players);
    QFETCH(bool, joining);
    ScreenObserver observer;
    screen_scenes::play(observer, round, players, joining);
    const Scene scene = ScreenLayout::scene(observer.state(), size);
    const QrModules qr(observer.state().joining.address);
    const Rendered images = render(scene, size, ratio, qr);
    const QRectF screen(QPointF(0, 0), QSizeF(size));
    const qreal height = size.height();

    QVERIFY(!scene.texts.empty());
    for (std::size_t k = 0; k < scene.texts.size(); ++k) {
        const SceneText &text = scene.texts[k];
        // The text is taken at the same moment that render paints, so the messages name what is in
        // the image and long running times are measured at their full width.
        const QString shown = ScreenPainter::textAt(text, kNow);
        QVERIFY2(screen.contains(text.box), qPrintable(shown));
        // Comparing with the earlier texts alone covers each pair once and keeps a box from being
        // compared with itself.
        for (std::size_t j = 0; j < k; ++j) {
            QVERIFY2(!text.box.intersects(scene.texts[j].box),
                     qPrintable(shown + QStringLiteral(" overlaps ") + ScreenPainter::textAt(scene.texts[j], kNow)));
        }
        if (!scene.qrBox.isEmpty())
            QVERIFY2(!text.box.intersects(scene.qrBox), qPrintable(shown));
        const qreal ink = inkHeight(images, text.box, ratio);
        QVERIFY2(ink > 0, qPrintable(shown + QStringLiteral(" is not drawn")));
        const bool timeOrLetter = text.role == SceneRole::Letter || (text.role == SceneRole::Main && isTime(shown))
                                  || (text.role == SceneRole::PodiumNumber && isTime(shown) && k % 2 == 0);
        const bool large
            = (text.role == SceneRole::Banner && round == Round::Countdown) || text.role == SceneRole::PodiumLetter;
        // On a screen 1080 high, the countdown and the podium letters need 135 pixels, and panel
        // letters and times need 43.2. The other texts, podium numbers among them, need only some
        // ink.
        const qreal least
            = large ? height / 8 : (timeOrLetter && text.role != SceneRole::PodiumNumber ? height / 25 : 0);
        QVERIFY2(ink >= least,
                 qPrintable(QStringLiteral("%1 stands %2 px, less than %3").arg(shown).arg(ink).arg(least)));
    }
    // No ink outside the texts' boxes: nothing is cut off or spills over.
    for (int y = 0; y < images.withTexts.height(); ++y) {
        for (int x = 0; x < images.withTexts.width(); ++x) {
            if (!inked(images, x, y))
                continue;
            // The centre of the device pixel in logical coordinates: at ratio 2, column 101 lies
            // at 50.75. The boxes are widened by one logical pixel on each side, so a soft edge
            // just over the border passes.
            const QPointF at = QPointF(x + 0.5, y + 0.5) / ratio;
            bool inside = false;
            for (const SceneText &text : scene.texts)
                inside = inside || text.box.adjusted(-1, -1, 1, 1).contains(at);
            QVERIFY2(inside, qPrintable(QStringLiteral("ink at %1,%2 outside every text").arg(at.x()).arg(at.y())));
        }
    }
}

// Each refresh repaints only the characters that change; over many
// refreshes, through a tenth, a second and a tenth of seconds turning over
// and a time that gains a digit, the screen holds what painting it whole shows.
void ScreenLayoutTest::refreshedPartsDrawWhatAWholePaintDraws()
{
    const QSize size(1920, 1080);
    ScreenObserver observer;
    screen_scenes::play(observer, Round::Running, 26);
    const Scene scene = ScreenLayout::scene(observer.state(), size);
    QCOMPARE(scene.running.size(), std::size_t{26});
    const QrModules qr;
    // The clip keeps pixels outside the region as they were. If a changed part is reported too
    // small, the old digits stay in the image and the comparison finds them.
    auto paintAt = [&scene, &qr](QImage &image, std::int64_t now, const QRegion &region) {
        QPainter painter(&image);
        painter.setClipRegion(region);
        ScreenPainter::paint(painter, scene, 0, now, qr, region);
    };
    const QRegion all(QRect(QPoint(0, 0), size));
    QImage refreshed(size, QImage::Format_RGB32);
    std::int64_t now = screen_scenes::kStart + 9'900'000;
    // The image starts undefined, so it needs one whole painting before it can be refreshed in
    // parts.
    paintAt(refreshed, now, all);
    for (const std::int64_t until : {screen_scenes::kStart + 10'200'000, screen_scenes::kStart + 100'050'000}) {
        if (now < until - 300'000)
            now = until - 300'000;
        // A step of 19 ms does not divide a tenth of a second evenly, so the refreshes fall at
        // shifting points within the tenths.
        for (; now < until; now += 19'000) {
            QRegion changed;
            for (const std::size_t k : scene.running) {
                const SceneText &text = scene.texts[k];
                // The parts of all running times are joined into one region, each widened to whole
                // pixels, and painted in one go, with the text of one step ago as the old one.
                changed += ScreenPainter::changedPart(text, ScreenPainter::textAt(text, now - 19'000),
                                                      ScreenPainter::textAt(text, now))
                               .toAlignedRect();
            }
            paintAt(refreshed, now, changed);
        }
        // The loop ends one step past the last painted moment. In the first stretch it leaves
        // 10.204 s while the image shows 10.185 s, so the clock goes back for the comparison and
        // forward again afterwards.
        now -= 19'000;
        QImage whole(size, QImage::Format_RGB32);
        paintAt(whole, now, all);
        // The whole images must be equal, so a stray pixel beside the digits fails as much as a
        // wrong digit does.
        QVERIFY2(refreshed == whole, qPrintable(QStringLiteral("at %1 us").arg(now)));
        now += 19'000;
    }
}

QTEST_MAIN(ScreenLayoutTest)
#include "screen_layout_test.moc"
