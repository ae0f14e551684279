#pragma once

#include "join_window.h"
#include "panel_view.h"
#include "phone_controls.h"
#include "phone_presses.h"
#include "phone_room.h"

#include <QObject>
#include <QPointer>

#include <array>
#include <memory>
#include <mutex>
#include <optional>

class Clock;
class Controls;
class MainWindow;
class PhoneServer;
class QAction;

// Phone play in the program: the join window, the server behind it, and the
// hand-over of the phones' presses to the game's thread, where the window's
// rules take them as they take keys. Nothing listens until the host first
// opens the join window; phones that joined stay until the program ends.
class PhonePlay final : public QObject, public PhoneRoomEvents, public PhoneViews
{
    Q_OBJECT

public:
    // The port the server tries first; any free one if it is taken.
    static constexpr std::uint16_t kDefaultPort = 47026;

    explicit PhonePlay(Clock &clock, QObject *parent = nullptr);
    ~PhonePlay() override;

    // For the window: the rules write through these controls.
    std::unique_ptr<Controls> wrap(Controls &widgetControls);
    // Offers the join window on the window's menu and keeps the keys of the
    // phones' letters from the keyboard.
    void attach(MainWindow &window);

    void openJoinWindow();
    JoinWindow *joinWindow() const { return m_joinWindow; }
    QAction *joinAction() const { return m_joinAction; }
    bool holds(int player) const { return m_held[player]; }

signals:
    void seatsChangedForTest();

private:
    // On the server's thread.
    void pressed(const PhonePress &press) override;
    void seatsChanged(const std::vector<PhoneSeat> &seats) override;
    // On the game's thread.
    void roundPrepared() override;
    void panelChanged(int player, const PanelView &view) override;

    void applyPress(const PhonePress &press);
    void applySeats(const std::vector<PhoneSeat> &seats);

    Clock &m_clock;
    PhonePresses m_presses;
    QPointer<MainWindow> m_window;
    QAction *m_joinAction = nullptr;
    QPointer<JoinWindow> m_joinWindow;
    std::array<bool, kPlayerCount + 1> m_held{};
    std::array<PanelView, kPlayerCount + 1> m_views{};
    std::vector<PhoneSeat> m_seats;
    std::mutex m_seatsMutex;
    std::optional<std::vector<PhoneSeat>> m_latestSeats; // posted to the window, not yet applied
    QString m_token;
    QStringList m_urls;
    std::unique_ptr<PhoneServer> m_server; // last member: its thread stops first
};
