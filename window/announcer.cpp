/*
 * Passes a text to screen readers, then emits announced() with it. From Qt 6.8 on it travels as an
 * event for the control; earlier versions rename and show again one of the zero-size child
 * widgets.
 */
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
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    for (QWidget *&notification : m_notifications) {
        notification = new QWidget(this);
        notification->setGeometry(0, 0, 0, 0);
        notification->hide(); // until its first text, whose showing is its announcement
    }
#endif
}

bool Announcer::isNotification(const QObject *object)
{
    return qobject_cast<const Announcer *>(object->parent()) != nullptr;
}

void Announcer::announce(QWidget *control, const QString &text)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessibleAnnouncementEvent event(control, text);
    QAccessible::updateAccessibility(&event);
#else
    Q_UNUSED(control);
    QWidget *notification = m_notifications[m_next];
    m_next = (m_next + 1) % m_notifications.size();
    // show() does nothing on a visible widget, so it is hidden first and renamed before it
    // reappears. With four widgets, the fifth text reuses the first.
    notification->hide();
    notification->setAccessibleName(text);
    notification->show();
#endif
    emit announced(text);
}
