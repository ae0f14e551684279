#pragma once

#include <QString>
#include <QStringList>

// The benchmark's command line.
struct BenchOptions
{
    bool quick = false;      // fewer samples and shorter spans
    QString only;            // one group of figures, or all when empty
    bool roomScreen = false; // the room's screen open, full screen on a second screen where there is one

    // From the application's arguments; exits with a message on a bad one.
    static BenchOptions parse(const QStringList &arguments);
};
