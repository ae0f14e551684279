// A steady figure for the running-time display: the instructions of one
// display-second (a second's worth of refreshes with all 26 clocks running),
// counted by callgrind around displaySecond().
// Usage: valgrind --tool=callgrind --collect-atstart=no --toggle-collect='displaySecond*'
//        zunpoko_display_driver [--every-ms]

#include "main_window.h"
#include "monotonic_clock.h"

#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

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

// Each refresh is a tick of the running-time timer, then the painting it causes.
[[gnu::noinline]] void displaySecond(QTimer *timer, int refreshes, const PaintCounter &line)
{
    for (int i = 0; i < refreshes; ++i) {
        const int painted = line.paints;
        QTimerEvent tick(timer->timerId());
        QCoreApplication::sendEvent(timer, &tick);
        for (int wait = 0; wait < 100 && line.paints == painted; ++wait)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const bool everyMs = app.arguments().contains(QStringLiteral("--every-ms"));
    MonotonicClock clock;
    MainWindow window(clock);
    window.show();

    window.findChild<QCheckBox *>(QStringLiteral("Check4"))->setChecked(true);
    auto *prepare = window.findChild<QPushButton *>(QStringLiteral("Command1"));
    prepare->click();
    for (int key = Qt::Key_A; key <= Qt::Key_Z; ++key) {
        const QString text(QChar(key - Qt::Key_A + 'a'));
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(prepare, &press);
    }
    auto *timer = window.findChild<QTimer *>(QStringLiteral("Timer1"));
    if (!timer->isActive())
        return 1;
    // Let the window be mapped and painted whole before counting.
    QEventLoop settle;
    QTimer::singleShot(500, &settle, &QEventLoop::quit);
    settle.exec();

    PaintCounter line;
    window.findChild<QWidget *>(QStringLiteral("Label2(1)"))->installEventFilter(&line);
    const int refreshes = everyMs ? 1000 : 1000 / timer->interval();
    displaySecond(timer, refreshes, line);
    std::printf("%d refreshes, %d paints\n", refreshes, line.paints);
    return 0;
}
