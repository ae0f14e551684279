/*
 * Sets a process-wide environment default for Qt's X11 plugin.
 */
#include "x_images.h"

#include <QByteArray>
#include <QtGlobal>

void sendImagesThroughTheXSocket()
{
    // Set but empty also counts as set.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", QByteArrayLiteral("1"));
}
