/*
 * Each handler appends one line to a shared list in call order, and take() empties that list, so a
 * test can check its events step by step.
 */
#include "recording_events.h"

#include "players.h"

std::vector<std::string> RecordingEvents::take()
{
    std::vector<std::string> taken;
    taken.swap(heard);
    return taken;
}

void RecordingEvents::roundPrepared(RoundStart start)
{
    // Indexed by the enum's numeric value, so the names must keep the order of RoundStart's
    // values, counted from 0.
    const char *names[] = {"KeysOpen", "Armed", "CountingDown"};
    heard.push_back(std::string("roundPrepared ") + names[static_cast<int>(start)]);
}

void RecordingEvents::countdownStep(int secondsLeft)
{
    heard.push_back("countdownStep " + std::to_string(secondsLeft));
}

void RecordingEvents::commonStart(std::int64_t at)
{
    heard.push_back("commonStart " + std::to_string(at));
}

void RecordingEvents::clockStarted(int player, std::int64_t at)
{
    heard.push_back(std::string("clockStarted ") + letterOf(player) + ' ' + std::to_string(at));
}

void RecordingEvents::clockStopped(int player, const StoppedClock &shown)
{
    heard.push_back(std::string("clockStopped ") + letterOf(player)
                    + (shown.hidden ? " hidden" : ' ' + shown.elapsed + ' ' + shown.difference));
}

void RecordingEvents::resultsShown(const PerPlayer<int> &places)
{
    std::string line = "resultsShown";
    // Goes by player number, not by place: B second and D first gives "resultsShown B2 D1". A
    // place of 0 leaves the player out.
    for (int n = 1; n <= kPlayerCount; ++n) {
        if (places[n] != 0)
            line += std::string(" ") + letterOf(n) + std::to_string(places[n]);
    }
    heard.push_back(line);
}

void RecordingEvents::runningTimeShown()
{
    heard.push_back("runningTimeShown");
}
