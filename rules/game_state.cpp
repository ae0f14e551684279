/*
 * Turns window events, presses and timer ticks into changes of one game record, mirrors them on
 * the controls and tells the observers. prepareRound resets the record, then opens the keys, arms
 * the common start or begins its countdown, which countdownTick carries on until all clocks start.
 * A press moves a player's start stamp from not started to a clock reading, and from there to
 * finished, leaving a difference from the target. showResults ranks those differences. The stamps
 * and differences link these steps, so a Prepare has to go ahead before presses count.
 */
#include "game_state.h"

#include "clock.h"
#include "controls.h"
#include "game_events.h"
#include "players.h"
#include "seconds_format.h"
#include "target_text.h"
#include "texts.h"

#include <algorithm>
#include <string>

namespace {

constexpr std::int32_t kDefaultTargetSec = 30;
constexpr std::int64_t kMicrosPerSecond = 1'000'000;
constexpr std::array kResultBoxes = {ResultBox::First, ResultBox::Second, ResultBox::Third, ResultBox::Rest};

// Subtracts as integers before converting, so that large clock readings lose no precision: stamps
// 30,016,000 microseconds apart give 30.016.
double secondsBetween(std::int64_t startMicros, std::int64_t endMicros)
{
    return static_cast<double>(endMicros - startMicros) / static_cast<double>(kMicrosPerSecond);
}

// Player 0 gives an empty text, so a place nobody holds leaves its box blank and is skipped when
// the places are spoken.
std::string letterText(int player)
{
    return player == 0 ? std::string() : std::string(1, letterOf(player));
}

} // namespace

GameState::GameState(Controls &controls, Clock &clock)
    : m_controls(controls)
    , m_clock(clock)
{
}

void GameState::addObserver(GameEvents &observer)
{
    m_observers.push_back(&observer);
}

// Calls the observers one after another, in the order they were added. An observer must not add
// another from within an event, since growing the vector would invalidate this loop.
template<typename Event>
void GameState::tell(const Event &event)
{
    for (GameEvents *observer : m_observers)
        event(*observer);
}

// The stamps begin as finished and the keys closed, so presses change nothing until a Prepare has
// gone ahead and reset the stamps.
void GameState::startUp()
{
    for (int n = 1; n <= kPlayerCount; ++n)
        m_record.startStamp[n] = GameRecord::kFinished;
    m_controls.setResultsButtonVisible(false);
    for (int n = 1; n <= kPlayerCount; ++n) {
        m_controls.setUpperLine(n, texts::kIdle);
        m_controls.setLowerLine(n, {});
    }
    m_record.keysEnabled = false;
    m_controls.setBanner({});
}

void GameState::prepareRound()
{
    // The target is checked before anything changes: a box that holds no
    // whole number leaves the round as it was.
    const std::string targetText = m_controls.targetText();
    // An empty box passes the check and means 30 seconds; the default text is written into it
    // further down, once the round goes ahead.
    std::int32_t target = kDefaultTargetSec;
    if (!targetText.empty()) {
        const auto parsed = parseWholeSeconds(targetText);
        if (!parsed) {
            m_controls.refuseTarget(holdsWholeNumber(targetText) ? texts::kTargetOutOfRange : texts::kTargetRefused);
            return;
        }
        target = *parsed;
    }

    // A difference of 0 marks no result, so clearing the differences along with the stamps keeps
    // the last round's stops out of the next ranking.
    m_record.startStamp.fill(GameRecord::kNotStarted);
    m_record.elapsedSec.fill(0);
    m_record.diffMicros.fill(0);
    for (const ResultBox box : kResultBoxes)
        m_controls.setResultBoxVisible(box, false);
    m_controls.setPrepareCaption(texts::kReady);
    for (int n = 1; n <= kPlayerCount; ++n)
        m_controls.setUpperLine(n, texts::kReady);
    for (int n = 1; n <= kPlayerCount; ++n)
        m_controls.setLowerLine(n, {});
    m_controls.setResultsButtonVisible(false);

    m_record.targetSec = target;
    if (targetText.empty())
        m_controls.setTargetText(texts::kDefaultTarget);

    for (int n = 1; n <= kPlayerCount; ++n)
        m_controls.setPanelColour(n, PanelColour::Neutral);

    // A Prepare during a countdown cancels it; otherwise the old timer would go on to start every
    // clock in the new round.
    if (m_controls.isTimerEnabled(Timer::Countdown)) {
        m_controls.disableTimer(Timer::Countdown);
        m_controls.setBanner({});
    }
    if (m_controls.isTimerEnabled(Timer::RunningTime))
        m_controls.disableTimer(Timer::RunningTime); // no clock runs now

    RoundStart start = RoundStart::KeysOpen;
    // The common start takes two Prepares: the first arms it, the next enables the countdown
    // timer. The armed flag is cleared by the first tick, not here, so with the option still
    // ticked a Prepare before that tick restarts the countdown, while one after it arms again.
    if (!m_controls.isTicked(Option::SimultaneousStart)) {
        m_record.keysEnabled = true;
        m_record.keysOpenedAt = m_clock.now();
    } else if (m_record.countdownArmed) {
        m_record.keysEnabled = false;
        m_controls.setPrepareCaption(texts::kCountingDown);
        m_controls.enableTimer(Timer::Countdown);
        start = RoundStart::CountingDown;
    } else {
        m_record.keysEnabled = false;
        m_controls.setPrepareCaption(texts::kArmed);
        m_record.countdownArmed = true;
        start = RoundStart::Armed;
    }

    m_controls.setBanner({});
    m_record.countdownStep = 0;
    // Observers hear of the round last, when the record and the controls are settled, and get the
    // neutral colours before roundPrepared.
    tell([start](GameEvents &events) {
        for (int n = 1; n <= kPlayerCount; ++n)
            events.panelColoured(n, PanelColour::Neutral);
        events.roundPrepared(start);
    });
}

// In an ordinary round a player's first accepted press starts the clock, the second stops it and
// later ones get Finished. After a common start the stamps are already clock readings, so the
// first accepted press is the stop.
PressOutcome GameState::pressPlayer(int n, std::int64_t pressTime)
{
    if (n < 1 || n > kPlayerCount)
        return PressOutcome::NotAPlayer;
    if (!m_record.keysEnabled)
        return PressOutcome::KeysClosed;
    // A press made before the keys opened (queued behind a busy moment, or
    // sent late from the round before) never acts, as keys pressed while they
    // are closed do not.
    if (pressTime < m_record.keysOpenedAt)
        return PressOutcome::BeforeKeysOpened;
    if (m_record.startStamp[n] < GameRecord::kFinished) {
        startClock(n, pressTime);
        return PressOutcome::Started;
    }
    if (m_record.startStamp[n] == GameRecord::kFinished)
        return PressOutcome::Finished;
    // A common start reads the clock once per player, so a press can come after the keys opened
    // and still before this player's own stamp. Refusing it keeps elapsed times from going
    // negative; a press at exactly the stamp counts as a stop with nothing elapsed.
    if (pressTime < m_record.startStamp[n])
        return PressOutcome::BeforeStart;
    stopClock(n, pressTime);
    return PressOutcome::Stopped;
}

void GameState::handleKey(int keyCode, std::int64_t pressTime)
{
    const int n = playerForKey(keyCode);
    if (n != 0)
        pressPlayer(n, pressTime);
}

void GameState::startClock(int n, std::int64_t pressTime)
{
    m_record.startStamp[n] = pressTime;
    m_controls.setUpperLine(n, texts::kRunning);
    // The timer is enabled here, but observers are told only after the panel's colour and just
    // before clockStarted, so they know the display is on when the start reaches them.
    const bool turnedOn = showRunningTimeIfOn();
    colourIfTicked(n, PanelColour::Running);
    if (turnedOn)
        tell([](GameEvents &events) { events.runningTimeShown(); });
    tell([n, pressTime](GameEvents &events) { events.clockStarted(n, pressTime); });
}

void GameState::stopClock(int n, std::int64_t pressTime)
{
    const std::int64_t elapsedMicros = pressTime - m_record.startStamp[n];
    m_record.elapsedSec[n] = static_cast<float>(secondsBetween(m_record.startStamp[n], pressTime));
    // For a target of 30 and a stop after 30,016,000 microseconds this is 30,000,000 less
    // 30,016,000, or -16,000, stored below as 16,000. The record does not keep which side of the
    // target the stop fell on.
    const std::int64_t diffMicros = m_record.targetSec * kMicrosPerSecond - elapsedMicros;
    m_record.diffMicros[n] = diffMicros < 0 ? -diffMicros : diffMicros;
    const bool hidden = m_controls.isTicked(Option::HideResults);
    StoppedClock shown{.hidden = true, .elapsed = {}, .difference = {}};
    if (hidden) {
        m_controls.setUpperLine(n, texts::kMeasured);
        // The lower line may still hold the last running time from liveTick, which would give the
        // hidden result away.
        m_controls.setLowerLine(n, {});
    } else {
        shown = showResult(n);
        m_controls.setBanner({});
    }
    // Has to follow the elapsed time, which is taken from the start stamp, and precede
    // anyClockRunning, which would otherwise count this player as running and leave the timer on.
    m_record.startStamp[n] = GameRecord::kFinished;
    m_controls.setResultsButtonVisible(true);
    colourIfTicked(n, PanelColour::Finished);
    if (!anyClockRunning() && m_controls.isTimerEnabled(Timer::RunningTime))
        m_controls.disableTimer(Timer::RunningTime);
    // The player hears what their panel now shows.
    m_controls.announce(std::string(1, letterOf(n)) + ' '
                        + (hidden ? std::string(texts::kMeasured) : formatSeconds(m_record.elapsedSec[n])));
    // The texts belong to a local variable, so an observer that needs them after the event has to
    // copy them.
    tell([n, &shown](GameEvents &events) { events.clockStopped(n, shown); });
}

// The option can only switch the display on: unticking it later does not clear the flag, and each
// later start enables the timer again after a Prepare or the last stop disabled it. True comes
// back only from the call that set the flag.
bool GameState::showRunningTimeIfOn()
{
    const bool wasOn = m_record.runningTimeOn;
    if (m_controls.isTicked(Option::RunningTime))
        m_record.runningTimeOn = true;
    if (m_record.runningTimeOn)
        m_controls.enableTimer(Timer::RunningTime);
    return m_record.runningTimeOn && !wasOn;
}

StoppedClock GameState::resultOf(int n) const
{
    // The lower line is worked out from the upper line as shown, so that the two
    // always add up to the target; the ranking keeps the measured difference.
    return StoppedClock{.hidden = false,
                        .elapsed = formatSeconds(m_record.elapsedSec[n]),
                        .difference = formatShownDifference(m_record.targetSec, m_record.elapsedSec[n])};
}

// Returns the same texts it wrote, so that the event carries what the panel shows.
StoppedClock GameState::showResult(int n)
{
    const StoppedClock shown = resultOf(n);
    m_controls.setUpperLine(n, shown.elapsed);
    m_controls.setLowerLine(n, shown.difference);
    return shown;
}

void GameState::colourIfTicked(int n, PanelColour colour)
{
    if (m_controls.isTicked(Option::ColourPanels)) {
        m_controls.setPanelColour(n, colour);
        tell([n, colour](GameEvents &events) { events.panelColoured(n, colour); });
    }
}

// Writes elapsedSec for running clocks only; a stopped player's time is the result and must stay.
// The differences are left alone, so a running clock never enters the ranking.
void GameState::liveTick()
{
    for (int n = 1; n <= kPlayerCount; ++n) {
        if (!m_record.isRunning(n))
            continue;
        m_record.elapsedSec[n] = static_cast<float>(secondsBetween(m_record.startStamp[n], m_clock.now()));
        m_controls.setLowerLine(n, formatSeconds(m_record.elapsedSec[n]));
    }
    tell([](GameEvents &events) { events.runningTimesRead(); });
}

bool GameState::anyClockRunning() const
{
    for (int n = 1; n <= kPlayerCount; ++n) {
        if (m_record.isRunning(n))
            return true;
    }
    return false;
}

// Given four countdown texts, the ticks at steps 0 to 3 show them and report 4, 3, 2 and 1 seconds
// left; the fifth tick, at step 4, starts the clocks.
void GameState::countdownTick()
{
    m_record.countdownArmed = false;
    const int step = m_record.countdownStep;
    const int steps = static_cast<int>(texts::kCountdown.size());
    if (step >= 0 && step < steps) {
        m_controls.setBanner(texts::kCountdown[step]);
        m_record.countdownStep = step + 1;
        tell([secondsLeft = steps - step](GameEvents &events) { events.countdownStep(secondsLeft); });
    } else if (step == steps) {
        startAllClocks();
    }
}

void GameState::startAllClocks()
{
    m_controls.setBanner(texts::kStarted);
    m_record.countdownStep = 0;
    bool turnedOn = false;
    for (int n = 1; n <= kPlayerCount; ++n) {
        m_record.startStamp[n] = m_clock.now();
        m_controls.setUpperLine(n, texts::kRunning);
        // The call stands left of the || so that it runs for every player; the other way round it
        // would be skipped once turnedOn is true.
        turnedOn = showRunningTimeIfOn() || turnedOn;
        colourIfTicked(n, PanelColour::Running);
    }
    // The keys open after all the stamps are set, so an accepted press finds a running clock to
    // stop.
    m_record.keysEnabled = true;
    m_record.keysOpenedAt = m_record.startStamp[1]; // the earliest of the common start's readings
    m_controls.disableTimer(Timer::Countdown);
    if (turnedOn)
        tell([](GameEvents &events) { events.runningTimeShown(); });
    tell([at = m_record.keysOpenedAt](GameEvents &events) { events.commonStart(at); });
}

void GameState::showResults()
{
    for (const ResultBox box : kResultBoxes)
        m_controls.setResultBoxVisible(box, true);
    const Ranking ranked = rank();
    fillResultBoxes(ranked);
    if (m_controls.isTicked(Option::HideResults))
        revealHiddenResults();
    m_controls.setBanner({});
    announceResults(ranked);

    PerPlayer<int> places{};
    // Turns player by place into place by player: if ranked[1] is 2 and ranked[2] is 4, places[2]
    // becomes 1 and places[4] becomes 2.
    for (int k = 1; k <= kPlayerCount; ++k) {
        if (ranked[k] != 0)
            places[ranked[k]] = k;
    }
    tell([&places](GameEvents &events) { events.resultsShown(places); });

    RoundResults results{.targetSec = m_record.targetSec, .stopped = {}, .places = places};
    for (int n = 1; n <= kPlayerCount; ++n) {
        // Goes by the stamp and not the difference, so a stop exactly on the target is recorded as
        // well, with place 0. Players still running or never started stay empty.
        if (m_record.startStamp[n] == GameRecord::kFinished)
            results.stopped[n] = resultOf(n);
    }
    tell([&results](GameEvents &events) { events.resultsRecorded(results); });
}

GameState::Ranking GameState::rank() const
{
    // Every result strictly below the target and not 0 is ranked, the smallest
    // difference first; equal differences rank one after another, the lowest
    // letter first, so that nobody who stopped in time is left out.
    Ranking ranked{};
    const std::int64_t limit = m_record.targetSec * kMicrosPerSecond;
    // Filling begins at slot 1, so slot 0 stays unused; 26 ranked players would fill the array
    // exactly, and slots left over hold 0.
    auto last = ranked.begin() + 1;
    for (int n = 1; n <= kPlayerCount; ++n) {
        const std::int64_t diff = m_record.diffMicros[n];
        // With a target of 30, a stop after 60 seconds or more is at least 30,000,000 microseconds
        // off and gets no place; neither does a stop with nothing elapsed.
        if (diff != 0 && diff < limit)
            *last++ = n;
    }
    std::stable_sort(ranked.begin() + 1, last,
                     [this](int a, int b) { return m_record.diffMicros[a] < m_record.diffMicros[b]; });
    return ranked;
}

void GameState::fillResultBoxes(const Ranking &ranked)
{
    m_controls.setResultBoxText(ResultBox::First, letterText(ranked[1]));
    m_controls.setResultBoxText(ResultBox::Second, letterText(ranked[2]));
    m_controls.setResultBoxText(ResultBox::Third, letterText(ranked[3]));
    // Emptied first because the loop appends to the text it reads back from the box; showing the
    // results twice would otherwise list the letters twice. Players 3 and 11 in places 4 and 5
    // give "C K ".
    m_controls.setResultBoxText(ResultBox::Rest, {});
    for (int k = 4; k <= kPlayerCount; ++k) {
        if (ranked[k] != 0)
            m_controls.setResultBoxText(ResultBox::Rest,
                                        m_controls.resultBoxText(ResultBox::Rest) + letterText(ranked[k]) + ' ');
    }
}

void GameState::revealHiddenResults()
{
    // Every stopped player's numbers, except a stop exactly on the target,
    // which cannot be told from no result.
    for (int n = 1; n <= kPlayerCount; ++n) {
        // Only a stop sets the difference, so this also passes over players still running or never
        // started.
        if (m_record.diffMicros[n] == 0)
            continue;
        const StoppedClock shown = showResult(n);
        tell([n, &shown](GameEvents &events) { events.clockStopped(n, shown); });
    }
}

void GameState::announceResults(const Ranking &ranked)
{
    // "1位 B、2位 D、3位 A、4位以下 C K": each place that holds a letter.
    std::string said;
    // The separator goes in front of every spoken place but the first, so an empty place leaves no
    // stray separator behind.
    auto sayPlace = [&said](std::size_t place, const std::string &letters) {
        if (letters.empty())
            return;
        if (!said.empty())
            said += texts::kPlaceSeparator;
        said += std::string(texts::kPlaces[place]) + ' ' + letters;
    };
    for (std::size_t k = 1; k <= 3; ++k)
        sayPlace(k - 1, letterText(ranked[k]));
    std::string rest;
    for (int k = 4; k <= kPlayerCount; ++k) {
        if (ranked[k] == 0)
            continue;
        if (!rest.empty())
            rest += ' ';
        rest += letterText(ranked[k]);
    }
    sayPlace(3, rest);
    m_controls.announce(said.empty() ? texts::kNobodyRanked : said);
}
