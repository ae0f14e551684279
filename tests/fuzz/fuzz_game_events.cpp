// Any sequence of what a host and 26 players can do: Prepare, key codes,
// Results, timer ticks, option changes, target texts, clock jumps, presses
// handled late. After
// every event the game's record and the result boxes stay consistent, and a
// recorded result changes only at Prepare.

#include "fake_clock.h"
#include "game_state.h"
#include "players.h"
#include "recording_controls.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

namespace {

void check(bool holds)
{
    if (!holds)
        std::abort();
}

class Reader
{
public:
    Reader(const std::uint8_t *data, std::size_t size)
        : m_data(data)
        , m_size(size)
    {
    }
    bool empty() const { return m_at >= m_size; }
    std::uint32_t take(int bytes)
    {
        std::uint32_t value = 0;
        for (int i = 0; i < bytes; ++i)
            value = value << 8 | (m_at < m_size ? m_data[m_at++] : 0u);
        return value;
    }

private:
    const std::uint8_t *m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

const std::array<const char *, 10> kTargets = {"", "30", "0", "-5", "007", "1", "180", "abc", "２", "99999999999"};
const std::array<Option, 4> kOptions
    = {Option::HideResults, Option::ColourPanels, Option::RunningTime, Option::SimultaneousStart};

// Every result below the target and not 0 is ranked once, by difference, equal
// differences by letter.
void checkResults(const RecordingControls &controls, const GameRecord &record)
{
    std::string letters;
    for (const ResultBox box : {ResultBox::First, ResultBox::Second, ResultBox::Third})
        letters += controls.box(box).text;
    for (const char c : controls.box(ResultBox::Rest).text) {
        if (c != ' ')
            letters += c;
    }
    const std::int64_t limit = std::int64_t{record.targetSec} * 1'000'000;
    std::int64_t previous = 0;
    int previousPlayer = 0;
    std::set<char> seen;
    for (const char letter : letters) {
        check(letter >= 'A' && letter <= 'Z' && seen.insert(letter).second);
        const int player = letter - 'A' + 1;
        const std::int64_t diff = record.diffMicros[player];
        check(diff != 0 && diff < limit);
        check(diff > previous || (diff == previous && player > previousPlayer));
        previous = diff;
        previousPlayer = player;
    }
    for (int n = 1; n <= kPlayerCount; ++n) {
        if (record.diffMicros[n] != 0 && record.diffMicros[n] < limit)
            check(seen.count(letterOf(n)) == 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    RecordingControls controls;
    FakeClock clock;
    GameState game(controls, clock);
    game.startUp();
    Reader input(data, size);

    while (!input.empty()) {
        const GameRecord before = game.record();
        bool prepared = false;
        switch (input.take(1) % 8) {
        case 0:
            game.prepareRound();
            prepared = true;
            break;
        case 1:
            game.handleKey(static_cast<int>(input.take(2)), clock.now());
            break;
        case 2: {
            // A letter whose press happened up to a quarter of a second before it is handled.
            const int keyCode = kKeyCodeA + static_cast<int>(input.take(1) % kPlayerCount);
            game.handleKey(keyCode, clock.now() - std::int64_t{input.take(1)} * 1000);
            break;
        }
        case 3:
            game.showResults();
            checkResults(controls, game.record());
            break;
        case 4:
            if (controls.isTimerEnabled(Timer::RunningTime))
                game.liveTick();
            break;
        case 5:
            // The countdown timer ticks only while enabled.
            if (controls.isTimerEnabled(Timer::Countdown))
                game.countdownTick();
            break;
        case 6: {
            const std::uint32_t choice = input.take(1);
            if (choice & 0x80)
                controls.screen.targetText = kTargets[choice % kTargets.size()];
            else
                controls.tick(kOptions[choice % kOptions.size()], choice & 0x40);
            break;
        }
        case 7:
            clock.micros += std::int64_t{input.take(4)} << (input.take(1) % 12);
            break;
        }

        const GameRecord &after = game.record();
        for (int n = 1; n <= kPlayerCount; ++n) {
            const std::int64_t stamp = after.startStamp[n];
            check(stamp == GameRecord::kNotStarted || stamp == GameRecord::kFinished
                  || (stamp >= 2 && stamp <= clock.micros));
            // No stop comes before its start, nor any start before the keys opened.
            check(after.elapsedSec[n] >= 0);
            if (stamp > GameRecord::kFinished)
                check(stamp >= after.keysOpenedAt);
            if (!prepared && before.startStamp[n] == GameRecord::kFinished) {
                check(stamp == GameRecord::kFinished);
                check(after.diffMicros[n] == before.diffMicros[n] && after.elapsedSec[n] == before.elapsedSec[n]);
            }
            if (!before.keysEnabled && !prepared && before.startStamp[n] != after.startStamp[n])
                check(before.countdownStep == 4); // only the fifth countdown tick starts clocks unbidden
        }
    }
    return 0;
}
