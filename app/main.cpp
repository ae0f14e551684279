#include "font_check.h"
#include "main_window.h"
#include "monotonic_clock.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    MonotonicClock clock(MonotonicClock::keyEventTimesOf(QGuiApplication::platformName().toStdString()));
    MainWindow window(clock);
    if (!hasJapaneseFont()) {
        const QString note = missingFontNote();
        std::fprintf(stderr, "zunpoko: %s\n", qUtf8Printable(note));
        window.showFontNote(note);
    }
    window.show();
    return app.exec();
}
