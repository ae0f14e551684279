#include "font_check.h"
#include "main_window.h"
#include "monotonic_clock.h"
#include "window_texts.h"
#if defined(ZUNPOKO_PHONES)
#include "phone_play.h"
#endif

#include <QApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    // Who the program is, set before the platform starts: its name (the X
    // window class with it), the name people see, its version, and its desktop
    // entry, by which a Wayland compositor gives the window the entry's name
    // and icon. Qt's own options are the only command line.
    QApplication::setApplicationName(QStringLiteral("zunpoko"));
    QApplication::setApplicationDisplayName(window_texts::kTitle);
    QApplication::setApplicationVersion(QStringLiteral(ZUNPOKO_VERSION));
    QApplication::setDesktopFileName(QStringLiteral(ZUNPOKO_APP_ID));
    QApplication app(argc, argv);
    if (!hasJapaneseFont()) {
#if defined(Q_OS_WIN)
        const char *hint = "add the Japanese supplemental fonts in Settings, Apps, Optional features";
#elif defined(Q_OS_MACOS)
        const char *hint = "macOS includes Hiragino; check that it has not been removed";
#else
        const char *hint = "install one, for example the package fonts-ipafont-gothic or fonts-noto-cjk";
#endif
        std::fprintf(stderr, "zunpoko: no Japanese font is installed, so every text of the window shows as boxes; %s.\n",
                     hint);
    }
    MonotonicClock clock(MonotonicClock::keyEventTimesOf(QGuiApplication::platformName().toStdString()));
#if defined(ZUNPOKO_PHONES)
    PhonePlay phones(clock);
    MainWindow window(clock, [&phones](Controls &controls) { return phones.wrap(controls); });
    phones.attach(window);
#else
    MainWindow window(clock);
#endif
    window.show();
    return app.exec();
}
