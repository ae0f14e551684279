// Measures the real game window under X: how true its clocks are, how fast a
// key press lands, what the running-time display and idling cost, and how
// quickly it starts. Real key events come from another thread through XTest.
// Usage: zunpoko_game_bench [--quick] [--only display|start|startup|phones]
// (inside an X session with a window manager)
// With --only phones the window has phone play as the program has it, with
// joining open from the start: it prints "address URL", then "need CONDITION"
// (flood, phones, end) whenever a driver is to set one up, and goes on once
// it reads "go".

#include "bench.h"
#include "bench_application.h"
#include "bench_options.h"
#include "machine_load.h"
#include "main_window.h"
#include "party.h"
#include "table.h"
#include "watched_clock.h"
#include "x_images.h"

#include <QAction>
#include <QScreen>
#include <QTimer>

#if defined(ZUNPOKO_PHONES)
#include "join_window.h"

#include <QAction>
#endif

#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char *argv[])
{
    const std::string loadBefore = loadAverage();
    const BusySampler busy;

    sendImagesThroughTheXSocket();
    BenchApplication app(argc, argv);
    const BenchOptions options = BenchOptions::parse(app.arguments());
    WatchedClock clock;
#if !defined(ZUNPOKO_PHONES)
    if (options.only == QStringLiteral("phones")) {
        std::fprintf(stderr, "zunpoko_game_bench: built without phone play\n");
        return 2;
    }
#endif
    Party party(clock);
    MainWindow &window = party.window();
    app.watch(party, window.findChild<QObject *>(QStringLiteral("LowerLines")), &clock);
    window.show();
    if (options.roomScreen) {
        // As the host opens it: full screen on a second screen where there is one.
        party.roomScreen().openAction()->trigger();
        QWidget *room = party.roomScreen().screen();
        if (room->screen() == window.screen()) {
            // Else over the whole screen, above the window, which keeps the keyboard.
            room->hide();
            room->setWindowFlag(Qt::WindowStaysOnTopHint);
            room->setGeometry(window.screen()->geometry());
            room->setWindowState(Qt::WindowFullScreen);
            room->show();
        }
    }
#if defined(ZUNPOKO_PHONES)
    if (options.only == QStringLiteral("phones")) {
        party.phones().joinAction()->trigger();
        std::printf("address %s\n", qPrintable(party.phones().joinWindow()->address()));
        std::fflush(stdout);
    }
#endif

    std::vector<Row> rows;
    bool lost = false;
    std::thread driver;
    QTimer::singleShot(0, &app, [&] {
        driver = std::thread([&] {
            try {
                Bench bench(app, window, party.game(), options);
                bench.run();
                rows = bench.rows();
                lost = bench.lostAny();
            } catch (const std::exception &error) {
                std::fprintf(stderr, "bench: %s\n", error.what());
            }
            QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
        });
    });
    app.exec();
    driver.join();
    if (rows.empty())
        return 1;
    printTable(rows, loadBefore, busy.busyPercent());
    if (lost) {
        std::printf("\nSAMPLES WERE LOST: the figures above are incomplete, and this run fails.\n");
        return 3;
    }
    return 0;
}
