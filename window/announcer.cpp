#include "announcer.h"

#include <QAccessible>
#include <QtGlobal>

Announcer::Announcer(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Announcer"));
    setGeometry(0, 0, 0, 0);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide(); // until the first text, whose showing is its announcement
}

void Announcer::announce(QWidget *control, const QString &text)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessibleAnnouncementEvent event(control, text);
    QAccessible::updateAccessibility(&event);
#else
    Q_UNUSED(control);
    hide();
    setAccessibleName(text);
    show();
#endif
    emit announced(text);
}
