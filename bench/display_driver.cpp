// A steady figure for the running-time display: the instructions of one
// display-second (a second's worth of refreshes with all 26 clocks running),
// in all threads, counted by callgrind from the start of the second to its end.
// Usage: valgrind --tool=callgrind --callgrind-out-file=FILE zunpoko_display_driver [--refreshes N] [--hold]
//   FILE.1 then holds the second's counts. N: refreshes in the second; by
//   default the running-time timer's own rate. Prints "N refreshes, M paints"
//   for the counted second and fails unless each refresh painted. With
//   --hold it prints "start" and "end" around the second, each after a round
//   trip to the X server, and waits for a line on standard input after each,
//   so that the X server's counts can be taken for the same second.

#include "key_press_clock.h"
#include "main_window.h"
#include "party.h"
#include "x_images.h"

#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

#include <valgrind/callgrind.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

namespace {

// The clocks as they run at the display's rate in real time: each refresh
// reads a time one refresh later, however slowly callgrind runs it, so that a
// frame changes as many characters as it does at full speed.
class SteppedClock final : public KeyPressClock
{
public:
    std::int64_t now() override { return m_micros; }
    std::int64_t keyPressTime(std::uint64_t) override { return m_micros; }
    void step(std::int64_t micros) { m_micros += micros; }

private:
    std::int64_t m_micros = 1'000'000;
};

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

// Each refresh is a tick of the running-time timer, then the painting it
// causes; the paints it saw.
int refresh(QTimer *timer, int refreshes, const PaintCounter &line, SteppedClock &clock)
{
    const int before = line.paints;
    for (int i = 0; i < refreshes; ++i) {
        clock.step(1'000'000 / refreshes);
        const int painted = line.paints;
        QTimerEvent tick(timer->timerId());
        QCoreApplication::sendEvent(timer, &tick);
        for (int wait = 0; wait < 100 && line.paints == painted; ++wait)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return line.paints - before;
}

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
    sendImagesThroughTheXSocket();
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const qsizetype refreshesAt = arguments.indexOf(QStringLiteral("--refreshes"));
    SteppedClock clock;
    Party party(clock);
    MainWindow &window = party.window();
    window.show();

    window.findChild<QCheckBox *>(QStringLiteral("Check4"))->setChecked(true);
    auto *prepare = window.findChild<QPushButton *>(QStringLiteral("Command1"));
    prepare->click();
    for (int key = Qt::Key_A; key <= Qt::Key_Z; ++key) {
        const QString text(QChar(key - Qt::Key_A + 'a'));
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(prepare, &press);
        clock.step(12'000); // each player 12 ms after the one before, as in the floor
    }
    auto *timer = window.findChild<QTimer *>(QStringLiteral("Timer1"));
    if (!timer->isActive())
        return 1;
    // Let the window be mapped and painted whole before counting.
    QEventLoop settle;
    QTimer::singleShot(500, &settle, &QEventLoop::quit);
    settle.exec();

    PaintCounter line;
    window.findChild<QWidget *>(QStringLiteral("LowerLines"))->installEventFilter(&line);
    const int refreshes = refreshesAt > 0 && refreshesAt + 1 < arguments.size() ? arguments[refreshesAt + 1].toInt()
                                                                                : 1000 / timer->interval();
    // A round's first frames make what later frames reuse: count a later second.
    refresh(timer, refreshes, line, clock);
    const bool holds = arguments.contains(QStringLiteral("--hold"));
    hold(holds, "start");
    CALLGRIND_ZERO_STATS;
    const int paints = refresh(timer, refreshes, line, clock);
    CALLGRIND_DUMP_STATS_AT("display-second");
    hold(holds, "end");
    std::printf("%d refreshes, %d paints\n", refreshes, paints);
    return paints == refreshes ? 0 : 1;
}
