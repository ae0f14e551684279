// The cheapest running display a Qt Widgets programmer would write: a window
// of the game's size with 26 QLabels at the lower lines' places, on the
// running colour, whose texts a QTimer at the running display's interval sets
// every frame. Qt as it comes: its own text drawing, its own repaints, its
// own way to the X server. The game's display is measured beside it.
// Usage: zunpoko_qt_labels [--interval MS] (--seconds S | --frames N [--hold])
//   --seconds: runs S seconds on the timer, then prints "FRAMES frames".
//   --frames: N frames to warm up, then N counted ones between callgrind's
//     zeroing and dumping of its counts ("display-second"), each frame's
//     times one interval after the last however slowly callgrind runs it;
//     fails unless each frame painted. With --hold it prints "start" and
//     "end" around them, each after a round trip to the X server, and waits
//     for a line on standard input after each, so that the X server's counts
//     can be taken alike.

#include "form_layout.h"
#include "players.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <valgrind/callgrind.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {

const QColor kRunning(192, 255, 255);

// Counts the paints of one widget.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// Waits, when asked, after a round trip: the X server has then handled all that came before.
void hold(bool asked, const char *what)
{
    if (!asked)
        return;
    if (auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
        xcb_connection_t *connection = x11->connection();
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }
    std::printf("%s\n", what);
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    auto valueOf = [&arguments](const QString &name) {
        const qsizetype at = arguments.indexOf(name);
        return at > 0 && at + 1 < arguments.size() ? arguments[at + 1].toInt() : 0;
    };
    const int intervalMs
        = arguments.contains(QStringLiteral("--interval")) ? valueOf(QStringLiteral("--interval")) : 19;
    const int seconds = valueOf(QStringLiteral("--seconds")), frames = valueOf(QStringLiteral("--frames"));
    if (intervalMs <= 0 || (seconds <= 0) == (frames <= 0)) {
        std::fprintf(stderr, "usage: zunpoko_qt_labels [--interval MS] (--seconds S | --frames N [--hold])\n");
        return 2;
    }

    QWidget window;
    window.setFixedSize(form_layout::kClientSize);
    std::vector<QLabel *> labels;
    for (int n = 1; n <= kPlayerCount; ++n) {
        auto *label = new QLabel(&window);
        label->setGeometry(form_layout::kLowerLine.translated(form_layout::panel(n).topLeft()));
        QPalette palette = label->palette();
        palette.setColor(QPalette::Window, kRunning);
        label->setPalette(palette);
        label->setAutoFillBackground(true);
        labels.push_back(label);
    }
    // Each clock started 12 ms after the one before, as the benchmark's players do.
    auto frame = [&labels](qint64 elapsedUs) {
        for (std::size_t n = 0; n < labels.size(); ++n)
            labels[n]->setText(QString::number(double(elapsedUs + qint64(n) * 12'000) / 1e6, 'f', 3));
    };
    window.show();

    if (seconds > 0) {
        QElapsedTimer clock;
        clock.start();
        QTimer timer;
        int count = 0;
        QObject::connect(&timer, &QTimer::timeout, &window, [&] {
            frame(clock.nsecsElapsed() / 1000);
            ++count;
        });
        timer.start(intervalMs);
        QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
        app.exec();
        std::printf("%d frames\n", count);
        return 0;
    }

    // Shown and painted whole before the frames.
    QEventLoop settle;
    QTimer::singleShot(500, &settle, &QEventLoop::quit);
    settle.exec();
    PaintCounter painted;
    labels.front()->installEventFilter(&painted);
    qint64 elapsedUs = 0;
    auto run = [&] {
        const int before = painted.paints;
        for (int i = 0; i < frames; ++i) {
            elapsedUs += qint64(intervalMs) * 1000;
            const int paints = painted.paints;
            frame(elapsedUs);
            for (int wait = 0; wait < 100 && painted.paints == paints; ++wait)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        return painted.paints - before;
    };
    run(); // the first frames make what later ones reuse
    const bool holds = arguments.contains(QStringLiteral("--hold"));
    hold(holds, "start");
    CALLGRIND_ZERO_STATS;
    const int paints = run();
    CALLGRIND_DUMP_STATS_AT("display-second");
    hold(holds, "end");
    std::printf("%d frames, %d paints\n", frames, paints);
    return paints == frames ? 0 : 1;
}
