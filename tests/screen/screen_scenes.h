#pragma once

#include "screen_observer.h"
#include "seconds_format.h"

#include <cstdint>
#include <string>

// Rounds the room's screen is tested in, told through its observer as the
// game tells them.
namespace screen_scenes {

// The longest numbers a panel can show: a time of many hours (27 h 46 min),
// against the largest target.
inline constexpr float kLongElapsed = 99999.999F;
inline constexpr std::int32_t kLongTarget = 2147483647;
inline constexpr std::int64_t kStart = 5'000'000;

enum class Round {
    Ready,     // prepared, nobody pressed yet
    Running,   // every clock runs, counting for many hours
    Stopped,   // every clock stopped with the longest numbers
    Hidden,    // stopped while results are hidden
    Countdown, // ３秒前
    Started,   // 実行中 with every clock running
    Results,   // results with the longest numbers
};

// A stopped clock as the window shows it against the target.
inline StoppedClock stoppedAt(std::int32_t target, float elapsed, bool hidden)
{
    if (hidden)
        return StoppedClock{.hidden = true, .elapsed = {}, .difference = {}};
    return StoppedClock{.hidden = false, .elapsed = formatSeconds(elapsed),
                        .difference = formatShownDifference(target, elapsed)};
}

// The players 1 to count in play in the round; with joining open, those from
// `count - phones + 1` on hold letters from phones.
inline void play(ScreenObserver &screen, Round round, int count, bool joining = false)
{
    screen.runningTimeShown();
    PhoneJoining phones;
    phones.open = joining;
    phones.address = "http://192.168.100.200:47026/0123456789abcdef0123456789abcdef";
    phones.shortAddress = "http://192.168.100.200:47026/abcd-efgh-ijkl";
    for (int n = 1; n <= count; ++n)
        phones.held[n] = joining && n > count / 2;
    screen.setJoining(phones);
    screen.roundPrepared(RoundStart::KeysOpen);
    // Those who pressed this evening: a round before this one.
    for (int n = 1; n <= count; ++n) {
        if (!phones.held[n])
            screen.clockStarted(n, kStart);
    }
    screen.roundPrepared(round == Round::Countdown ? RoundStart::CountingDown : RoundStart::KeysOpen);
    switch (round) {
    case Round::Ready:
        return;
    case Round::Countdown:
        screen.countdownStep(3);
        return;
    case Round::Started:
        screen.commonStart(kStart);
        return;
    case Round::Running:
        for (int n = 1; n <= count; ++n) {
            screen.panelColoured(n, PanelColour::Running);
            screen.clockStarted(n, kStart);
        }
        return;
    case Round::Stopped:
    case Round::Hidden:
    case Round::Results:
        break;
    }
    PerPlayer<int> places{};
    for (int n = 1; n <= count; ++n) {
        screen.clockStarted(n, kStart);
        const float elapsed = kLongElapsed - static_cast<float>(n);
        screen.panelColoured(n, PanelColour::Finished);
        screen.clockStopped(n, stoppedAt(kLongTarget, elapsed, round == Round::Hidden));
        places[n] = n; // the longest time lies nearest the target
    }
    if (round == Round::Results)
        screen.resultsShown(places);
}

} // namespace screen_scenes
