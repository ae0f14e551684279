#include "system_menu.h"

#include <QAction>
#include <QWidget>

#if defined(Q_OS_WIN)

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <windows.h>

namespace {

// A command of the program's own: below 0xF000, where the system's start, and
// a multiple of 16, since Windows uses the low four bits of WM_SYSCOMMAND.
constexpr UINT kCommand = 0x5A50;

// Turns the menu item's command into the action; it lives as long as the action.
class SystemMenuCommand final : public QObject, public QAbstractNativeEventFilter
{
public:
    SystemMenuCommand(HWND window, QAction *action)
        : QObject(action)
        , m_window(window)
        , m_action(action)
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~SystemMenuCommand() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray &, void *message, qintptr *result) override
    {
        const auto *msg = static_cast<const MSG *>(message);
        if (msg->hwnd != m_window || msg->message != WM_SYSCOMMAND || (msg->wParam & 0xFFF0) != kCommand)
            return false;
        // After the menu's own handling is done, as a click's would be.
        QTimer::singleShot(0, m_action, &QAction::trigger);
        *result = 0;
        return true;
    }

private:
    HWND m_window;
    QPointer<QAction> m_action;
};

} // namespace

void addToSystemMenu(QWidget &window, QAction *action)
{
    const auto handle = reinterpret_cast<HWND>(window.winId());
    HMENU menu = GetSystemMenu(handle, FALSE);
    if (!menu)
        return;
    const std::wstring text = action->text().toStdWString();
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, kCommand, text.c_str());
    new SystemMenuCommand(handle, action);
}

#else

void addToSystemMenu(QWidget &, QAction *) { }

#endif
