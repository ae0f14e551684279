/*
 * Folds each game event into one ScreenState and then tells the listener how much of the screen
 * that touched. The state is written before the listener is called, so a listener that reads
 * state() sees the new values. Players count from 1, and 0 goes with changes that belong to no
 * single player.
 */
#include "screen_observer.h"

void ScreenObserver::changed(Change change, int player)
{
    if (m_listener)
        m_listener(change, player);
}

void ScreenObserver::setJoining(const PhoneJoining &joining)
{
    m_state.joining = joining;
    changed(Change::All);
}

void ScreenObserver::setEveryone(bool everyone)
{
    m_state.everyone = everyone;
    changed(Change::All);
}

void ScreenObserver::roundPrepared(RoundStart /*start*/)
{
    // pressed and colour stay as they are: clearing pressed here would take earlier players'
    // panels out of play between rounds. startedAt may stay old, as it is set whenever a panel
    // turns to Running.
    for (int n = 1; n <= kPlayerCount; ++n) {
        ScreenPanel &panel = m_state.panels[n];
        panel.shows = ScreenPanel::Shows::Ready;
        panel.elapsed.clear();
        panel.difference.clear();
        panel.place = 0;
    }
    m_state.banner = Banner::None;
    m_state.resultsOut = false;
    changed(Change::All);
}

void ScreenObserver::countdownStep(int secondsLeft)
{
    m_state.banner = Banner::Countdown;
    m_state.secondsLeft = secondsLeft;
    changed(Change::All);
}

void ScreenObserver::commonStart(std::int64_t at)
{
    // Every clock starts, but nobody pressed.
    for (int n = 1; n <= kPlayerCount; ++n) {
        m_state.panels[n].shows = ScreenPanel::Shows::Running;
        m_state.panels[n].startedAt = at;
    }
    m_state.banner = Banner::Started;
    changed(Change::All);
}

void ScreenObserver::clockStarted(int player, std::int64_t at)
{
    // Read before pressed is set: a first press can bring a new panel into play, which needs a
    // whole redraw, not just this panel's.
    const bool wasInPlay = m_state.inPlay(player);
    ScreenPanel &panel = m_state.panels[player];
    panel.shows = ScreenPanel::Shows::Running;
    panel.startedAt = at;
    panel.pressed = true;
    changed(wasInPlay ? Change::Panel : Change::All, player);
}

void ScreenObserver::clockStopped(int player, const StoppedClock &shown)
{
    const bool wasInPlay = m_state.inPlay(player);
    ScreenPanel &panel = m_state.panels[player];
    panel.pressed = true;
    // Hidden numbers are not copied, so elapsed and difference stay empty, as roundPrepared left
    // them.
    if (shown.hidden) {
        panel.shows = ScreenPanel::Shows::Measured;
    } else {
        panel.shows = ScreenPanel::Shows::Result;
        panel.elapsed = shown.elapsed;
        panel.difference = shown.difference;
        // A result shown clears the banner, as in the window.
        if (m_state.banner != Banner::None) {
            // The banner lies outside the panel, so everything is redrawn, and the return keeps it
            // to one call of the listener.
            m_state.banner = Banner::None;
            changed(Change::All);
            return;
        }
    }
    changed(wasInPlay ? Change::Panel : Change::All, player);
}

void ScreenObserver::resultsShown(const PerPlayer<int> &places)
{
    for (int n = 1; n <= kPlayerCount; ++n)
        m_state.panels[n].place = places[n];
    m_state.banner = Banner::None;
    m_state.resultsOut = true;
    // Counts up even when resultsOut was already true, so a second showing can be told from the
    // first.
    ++m_state.resultsShown;
    changed(Change::All);
}

void ScreenObserver::runningTimeShown()
{
    m_state.runningTimeShown = true;
    changed(Change::All);
}

void ScreenObserver::panelColoured(int player, PanelColour colour)
{
    m_state.panels[player].colour = colour;
    changed(Change::Colour, player);
}

void ScreenObserver::runningTimesRead()
{
    changed(Change::RunningTimes);
}
