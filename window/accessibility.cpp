/*
 * Chooses how some of the window's widgets appear to assistive technology.
 * installAccessibleInterfaces() stores the window's class name and registers accessibleFor(),
 * which Qt then calls with a class name and an object; a null result leaves the choice to Qt's
 * other factories.
 */
#include "accessibility.h"

#include "announcer.h"
#include "panel_line.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QByteArray>

#include <mutex>

namespace {

class PanelLineAccessible final : public QAccessibleWidget
{
public:
    explicit PanelLineAccessible(PanelLine *line)
        : QAccessibleWidget(line, QAccessible::StaticText)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return static_cast<const PanelLine *>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

QByteArray &windowClassName()
{
    static QByteArray name;
    return name;
}

QAccessibleInterface *accessibleFor(const QString &className, QObject *object)
{
    if (className == QLatin1String(windowClassName()))
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
    // Qt tries an object's base classes in turn, so other widgets arrive here as "QWidget" too;
    // the parent check singles out the notifications.
    if (className == u"QWidget" && Announcer::isNotification(object))
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Notification);
    if (className == QLatin1String(PanelLine::staticMetaObject.className()))
        return new PanelLineAccessible(static_cast<PanelLine *>(object));
    return nullptr;
}

} // namespace

void installAccessibleInterfaces(const QMetaObject &windowClass)
{
    static std::once_flag installed;
    // Only the first call counts: a later one with another class changes nothing.
    std::call_once(installed, [&windowClass] {
        windowClassName() = windowClass.className();
        QAccessible::installFactory(accessibleFor);
    });
}
