#include "font_check.h"
#include "main_window.h"
#include "monotonic_clock.h"
#if defined(ZUNPOKO_PHONES)
#include "phone_play.h"
#endif

#include <QApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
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
