#pragma once

#include <QApplication>
#include <QColor>
#include <QKeyEvent>
#include <QObject>
#include <QRect>
#include <QString>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

// What the window tests share, written out from the form's design rather than
// taken from the window's code.

// The form's unit: a fifteenth of a pixel.
constexpr int kTwipsPerPixel = 15;

inline QRect twips(int left, int top, int width, int height)
{
    return {left / kTwipsPerPixel, top / kTwipsPerPixel, width / kTwipsPerPixel, height / kTwipsPerPixel};
}

// A panel's background while its player's clock runs, and once it has stopped.
inline const QColor kRunning(192, 255, 255);
inline const QColor kFinished(255, 224, 192);

// The application in another widget style for as long as this lives.
class StyleScope
{
public:
    explicit StyleScope(const QString &style)
        : m_previous(QApplication::style()->name())
    {
        QApplication::setStyle(QStyleFactory::create(style));
    }
    ~StyleScope() { QApplication::setStyle(QStyleFactory::create(m_previous)); }
    StyleScope(const StyleScope &) = delete;
    StyleScope &operator=(const StyleScope &) = delete;

private:
    const QString m_previous;
};

// The control of that name under root; a test without it cannot go on.
template<typename T = QWidget>
T *child(const QObject &root, const QString &name)
{
    T *found = root.findChild<T *>(name);
    if (!found)
        qFatal("no control named %s", qPrintable(name));
    return found;
}

// The native codes a platform's key event carries for a physical key.
struct NativeKey
{
    quint32 scanCode = 0;
    quint32 virtualKey = 0;
};

// A key press as a platform delivers it, native key code included.
inline void pressKey(QWidget *target, int key, const QString &text, NativeKey native = {}, bool autoRepeat = false,
                     Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, native.scanCode, native.virtualKey, 0, text, autoRepeat);
    QApplication::sendEvent(target, &press);
    if (!autoRepeat) {
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, native.scanCode, native.virtualKey, 0, text);
        QApplication::sendEvent(target, &release);
    }
}
