#include "main_window.h"
#include "monotonic_clock.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    MonotonicClock clock;
    MainWindow window(clock);
    window.show();
    return app.exec();
}
