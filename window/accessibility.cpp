#include "accessibility.h"

#include "main_window.h"
#include "panel_line.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QtGlobal>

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

QAccessibleInterface *accessibleFor(const QString &className, QObject *object)
{
    if (className == QLatin1String(MainWindow::staticMetaObject.className()))
        return new QAccessibleWidget(static_cast<MainWindow *>(object), QAccessible::Window);
    if (className == QLatin1String(PanelLine::staticMetaObject.className()))
        return new PanelLineAccessible(static_cast<PanelLine *>(object));
    return nullptr;
}

} // namespace

void installAccessibleInterfaces()
{
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(accessibleFor); });
}

void announce(QWidget *widget, const QString &text)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessibleAnnouncementEvent event(widget, text);
#else
    // Before Qt 6.8 the nearest is an alert on the control, whose name or
    // value the screen reader then reads.
    Q_UNUSED(text);
    QAccessibleEvent event(widget, QAccessible::Alert);
#endif
    QAccessible::updateAccessibility(&event);
}
