#include "evening_store.h"
#include "font_check.h"
#include "monotonic_clock.h"
#include "party.h"
#include "window_texts.h"
#include "x_images.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    sendImagesThroughTheXSocket(); // before the platform starts
    // Who the program is, set before the platform starts: its name (the X
    // window class with it), the name people see, its version, and its desktop
    // entry, by which a Wayland compositor gives the window the entry's name
    // and icon. Qt's own options are the only command line.
    QApplication::setApplicationName(QStringLiteral("zunpoko"));
    QApplication::setApplicationDisplayName(window_texts::kTitle);
    QApplication::setApplicationVersion(QStringLiteral(ZUNPOKO_VERSION));
    QApplication::setDesktopFileName(QStringLiteral(ZUNPOKO_APP_ID));
    QApplication app(argc, argv);
    MonotonicClock clock(MonotonicClock::keyEventTimesOf(QGuiApplication::platformName().toStdString()));
    Party party(clock);
    MainWindow &window = party.window();
    if (!hasJapaneseFont()) {
        const QString note = missingFontNote();
        std::fprintf(stderr, "zunpoko: %s\n", qUtf8Printable(note));
        window.showFontNote(note);
    }
    window.show();
    // The evening kept from the last run goes on.
    party.evening().keepIn(EveningStore(EveningStore::defaultFolder()));
    return app.exec();
}
