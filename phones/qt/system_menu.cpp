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
    SystemMenuCommand(HWND window, QAction *action, MenuKeyDown keyDown)
        : QObject(action)
        , m_window(window)
        , m_action(action)
        , m_keyDown(std::move(keyDown))
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~SystemMenuCommand() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray &, void *message, qintptr *result) override
    {
        const auto *msg = static_cast<const MSG *>(message);
        if (msg->hwnd == m_window && msg->message == WM_MENUCHAR)
            return menuChar(msg, result);
        if (msg->hwnd != m_window || msg->message != WM_SYSCOMMAND || (msg->wParam & 0xFFF0) != kCommand)
            return false;
        // After the menu's own handling is done, as a click's would be.
        QTimer::singleShot(0, m_action, &QAction::trigger);
        *result = 0;
        return true;
    }

private:
    // A character that matched no item of an open menu of the window's: a
    // letter is its player's key, and the menu stays as it was, silent.
    bool menuChar(const MSG *msg, qintptr *result)
    {
        const auto character = static_cast<wchar_t>(LOWORD(msg->wParam));
        const wchar_t upper = character >= L'a' && character <= L'z' ? character - L'a' + L'A' : character;
        if (upper < L'A' || upper > L'Z' || !m_keyDown)
            return false;
        m_keyDown(static_cast<int>(upper), static_cast<quint64>(static_cast<DWORD>(GetMessageTime())));
        const auto menu = reinterpret_cast<HMENU>(msg->lParam);
        int selected = 0;
        for (int item = 0, count = GetMenuItemCount(menu); item < count; ++item) {
            if (GetMenuState(menu, static_cast<UINT>(item), MF_BYPOSITION) & MF_HILITE)
                selected = item;
        }
        *result = MAKELRESULT(selected, MNC_SELECT);
        return true;
    }

    HWND m_window;
    QPointer<QAction> m_action;
    MenuKeyDown m_keyDown;
};

} // namespace

void addToSystemMenu(QWidget &window, QAction *action, MenuKeyDown keyDown)
{
    const auto handle = reinterpret_cast<HWND>(window.winId());
    HMENU menu = GetSystemMenu(handle, FALSE);
    if (!menu)
        return;
    const std::wstring text = action->text().toStdWString();
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, kCommand, text.c_str());
    new SystemMenuCommand(handle, action, std::move(keyDown));
}

#else

void addToSystemMenu(QWidget &, QAction *, MenuKeyDown) { }

#endif
