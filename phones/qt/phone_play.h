#pragma once

#include "game_events.h"
#include "join_window.h"
#include "phone_panel.h"
#include "phone_presses.h"
#include "phone_room.h"
#include "players.h"

#include <QObject>
#include <QPointer>

#include <array>
#include <memory>
#include <mutex>
#include <optional>

class Clock;
class PhoneServer;
class PressSink;
class QAction;

// Phone play in the program: the join window, the server behind it, the
// hand-over of the phones' presses to the game's thread and on to the press
// sink, and what each phone is shown, learnt from the game's events and from
// what the phones' own presses did. Nothing listens until the host first
// opens the join window; phones that joined stay until the program ends.
class PhonePlay final : public QObject, public GameEvents, public PhoneRoomEvents
{
    Q_OBJECT

public:
    // The port the server tries first; any free one if it is taken.
    static constexpr std::uint16_t kDefaultPort = 47026;
    using Letters = PerPlayer<bool>;

    // The sink outlives phone play.
    PhonePlay(Clock &clock, PressSink &presses, QObject *parent = nullptr);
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
    bool holds(int player) const { return m_held[player]; }
    // The letters the keyboard pressed in this round, which phones may not take.
    void setKeyboardLetters(const Letters &used);
    // What the player's phone is shown now.
    const PhonePanel &panel(int player) const { return m_panels[player]; }
    const RoundPhase &phase() const { return m_phase; }

    // The game's events, on the game's thread.
    void roundPrepared(RoundStart start) override;
    void countdownStep(int secondsLeft) override;
    void commonStart(std::int64_t at) override;
    void clockStarted(int player, std::int64_t at) override;
    void clockStopped(int player, float elapsedSec, float diffSec, bool hidden) override;
    void resultsShown(const PerPlayer<int> &places) override;
    void runningTimeShown() override;

signals:
    // The letters phones hold changed (see holds()).
    void lettersHeldChanged();
    // Whether a press of the player's was taken later than its touch.
    void takenLateChanged(int player, bool late);
    void joiningChanged();

private:
    // On the server's thread.
    void pressed(const PhonePress &press) override;
    void seatsChanged(const std::vector<PhoneSeat> &seats) override;

    void applyPress(const PhonePress &press);
    void applySeats(const std::vector<PhoneSeat> &seats);
    void setPanel(int player, const PhonePanel &panel);
    void setPhase(const RoundPhase &phase);
    void freeLetter(int player);
    void showListening(std::optional<std::uint16_t> port, const std::string &error);
    template<typename Task>
    void post(Task task);

    Clock &m_clock;
    PressSink &m_sink;
    PhonePresses m_presses;
    QAction *m_joinAction = nullptr;
    QPointer<JoinWindow> m_joinWindow;
    bool m_joiningOpen = false;
    Letters m_held{};
    Letters m_keyboardLetters{};
    PerPlayer<PhonePanel> m_panels{};
    RoundPhase m_phase;
    bool m_runningTimeShown = false;
    std::vector<PhoneSeat> m_seats;
    std::mutex m_seatsMutex;
    std::optional<std::vector<PhoneSeat>> m_latestSeats; // posted to the game's thread, not yet applied
    QString m_token;
    QStringList m_urls;
    QString m_listenError;                 // why nothing listens, when nothing does
    std::unique_ptr<PhoneServer> m_server; // last member: its thread stops first
};
