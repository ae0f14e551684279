#pragma once

#include "game_events.h"
#include "join_window.h"
#include "phone_panel.h"
#include "phone_press.h"
#include "phone_seat.h"
#include "players.h"
#include "room_bridge.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <memory>
#include <optional>

class Clock;
class PhoneServer;
class PressSink;
class QAction;
class Roster;

// Phone play in the program: the join window, the server behind it, the
// phones' presses (handed to the game's thread by a bridge) on to the press
// sink, and what each phone is shown, learnt from the game's events and from
// what the phones' own presses did. Every member runs on the game's thread.
// Nothing listens until the host first opens the join window; phones that
// joined stay until the program ends.
class PhonePlay final : public QObject, public GameEvents
{
    Q_OBJECT

public:
    // The port the server tries first; any free one if it is taken.
    static constexpr std::uint16_t kDefaultPort = 47026;
    // The sink and the roster outlive phone play.
    PhonePlay(Clock &clock, PressSink &presses, Roster &roster, QObject *parent = nullptr);
    ~PhonePlay() override;

    // Opens the join window; for the game's menus.
    QAction *joinAction() const { return m_joinAction; }
    void openJoinWindow();
    JoinWindow *joinWindow() const { return m_joinWindow; }
    // Whether phones may join now (the join window is open), and the
    // addresses they join by (joiningChanged tells of both).
    bool joiningOpen() const { return m_joiningOpen; }
    const QStringList &joinUrls() const { return m_urls; }

    // Whether a phone holds the player's letter.
    bool holds(int player) const;
    // What the player's phone is shown now.
    const PhonePanel &panel(int player) const { return m_panels[player]; }
    const RoundPhase &phase() const { return m_phase; }

    // The game's events, on the game's thread.
    void roundPrepared(RoundStart start) override;
    void countdownStep(int secondsLeft) override;
    void commonStart(std::int64_t at) override;
    void clockStarted(int player, std::int64_t at) override;
    void clockStopped(int player, const StoppedClock &shown) override;
    void resultsShown(const PerPlayer<int> &places) override;
    void runningTimeShown() override;

    // Where the room's events arrive, on the server's thread (tests stand in for the room here).
    PhoneRoomEvents &roomEvents() { return m_bridge; }

signals:
    // The letters phones hold changed (see holds()).
    void lettersHeldChanged();
    // How the player's presses in this round were timed: the one most in
    // need of the host's eye (a late one before one after a silence).
    void takenLateChanged(int player, PressTaken taken);
    void joiningChanged();

private:
    void applyPress(const PhonePress &press);
    void applySeats(const std::vector<PhoneSeat> &seats);
    void setPanel(int player, const PhonePanel &panel);
    void setTaken(int player, PressTaken taken);
    void setPhase(const RoundPhase &phase);
    void freeLetter(int player);
    void showListening(std::optional<std::uint16_t> port, const std::string &error);
    template<typename Task>
    void post(Task task);
    void tellLettersChanged();

    Clock &m_clock;
    PressSink &m_sink;
    Roster &m_roster;
    std::uint64_t m_round = 0; // counted by the Prepares, as the room counts them
    PerPlayer<PressTaken> m_taken{};
    QAction *m_joinAction = nullptr;
    QPointer<JoinWindow> m_joinWindow;
    bool m_joiningOpen = false;
    PerPlayer<PhonePanel> m_panels{};
    RoundPhase m_phase;
    bool m_runningTimeShown = false;
    std::vector<PhoneSeat> m_seats;
    // A change of the keyboard's letters handed to the room and not yet taken
    // up there: a burst of keys costs the choosing phones one message.
    std::shared_ptr<std::atomic<bool>> m_lettersOwed = std::make_shared<std::atomic<bool>>(false);
    RoomBridge m_bridge;
    QString m_token;
    QStringList m_urls;
    QString m_listenError;                 // why nothing listens, when nothing does
    std::unique_ptr<PhoneServer> m_server; // last member: its thread stops first
};
