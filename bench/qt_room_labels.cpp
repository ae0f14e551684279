// The cheapest Qt Widgets design of the room's screen with 26 clocks
// running: a full-screen window of the screen's size with, for each panel, a
// QLabel for its letter, one for its running time and one for 計算中, at the
// places, sizes and colours the room's screen gives them, whose time texts a
// QTimer at the running display's interval sets every frame. Qt as it comes:
// its own text drawing, its own repaints, its own way to the X server. The
// game's room's screen is measured beside it.
// Usage: zunpoko_qt_room_labels --interval MS --seconds S
//   Runs S seconds on the timer on the last screen (the second where there
//   are two), then prints "FRAMES frames".

#include "screen_layout.h"
#include "screen_observer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <vector>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    auto valueOf = [&arguments](const QString &name) {
        const qsizetype at = arguments.indexOf(name);
        return at > 0 && at + 1 < arguments.size() ? arguments[at + 1].toInt() : 0;
    };
    const int intervalMs = valueOf(QStringLiteral("--interval"));
    const int seconds = valueOf(QStringLiteral("--seconds"));
    if (intervalMs <= 0 || seconds <= 0) {
        std::fprintf(stderr, "usage: zunpoko_qt_room_labels --interval MS --seconds S\n");
        return 2;
    }

    // The room's screen's own layout of 26 running clocks.
    ScreenObserver observer;
    observer.runningTimeShown();
    observer.roundPrepared(RoundStart::KeysOpen);
    for (int n = 1; n <= kPlayerCount; ++n) {
        observer.panelColoured(n, PanelColour::Running);
        observer.clockStarted(n, 1'000'000);
    }
    // The last screen: the second one where there are two, as the room's screen.
    QScreen *screen = QGuiApplication::screens().back();
    const QSize size = screen->size();
    const Scene scene = ScreenLayout::scene(observer.state(), size);

    QWidget window;
    window.setScreen(screen);
    window.setGeometry(screen->geometry());
    window.setFixedSize(size);
    QPalette background = window.palette();
    background.setColor(QPalette::Window, scene.background);
    window.setPalette(background);
    window.setAutoFillBackground(true);
    for (const SceneFill &fill : scene.fills) {
        auto *panel = new QWidget(&window);
        panel->setGeometry(fill.box.toAlignedRect());
        QPalette palette = panel->palette();
        palette.setColor(QPalette::Window, fill.colour);
        panel->setPalette(palette);
        panel->setAutoFillBackground(true);
    }
    std::vector<QLabel *> times;
    for (const SceneText &text : scene.texts) {
        auto *label = new QLabel(text.text, &window);
        label->setGeometry(text.box.toAlignedRect());
        label->setFont(text.font);
        label->setAlignment(text.align);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, text.colour);
        label->setPalette(palette);
        if (text.runningSince)
            times.push_back(label);
    }
    window.showFullScreen();

    // Each clock started 12 ms after the one before, as the benchmark's players do.
    QElapsedTimer clock;
    clock.start();
    QTimer timer;
    int count = 0;
    QObject::connect(&timer, &QTimer::timeout, &window, [&] {
        const qint64 elapsedUs = clock.nsecsElapsed() / 1000;
        for (std::size_t n = 0; n < times.size(); ++n)
            times[n]->setText(QString::number(double(elapsedUs + qint64(n) * 12'000) / 1e6, 'f', 3));
        ++count;
    });
    timer.start(intervalMs);
    QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    app.exec();
    std::printf("%d frames\n", count);
    return 0;
}
