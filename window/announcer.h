#pragma once

#include <QWidget>

#include <array>

// Has a screen reader say a text now, on behalf of a control. From Qt 6.8 on
// that is an announcement. Before it, Qt's AT-SPI bridge has no announcement,
// drops alerts and sends name changes without the name (Orca says nothing of
// them), so the text becomes the name of an accessible notification without
// size that is shown anew: a screen reader speaks a notification as it
// shows, whatever holds the focus. The texts take a few notifications in
// turn, so that a screen reader that reads a name late, behind a burst of
// events, still reads the text that was shown with it.
class Announcer : public QWidget
{
    Q_OBJECT

public:
    explicit Announcer(QWidget *parent);

    void announce(QWidget *control, const QString &text);

    // Whether an object is one of an announcer's notifications.
    static bool isNotification(const QObject *object);

signals:
    void announced(const QString &text);

private:
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    std::array<QWidget *, 4> m_notifications{};
    std::size_t m_next = 0;
#endif
};
