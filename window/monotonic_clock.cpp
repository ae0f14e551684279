#include "monotonic_clock.h"

#include "game_record.h"

std::int64_t MonotonicClock::now()
{
    const auto sinceOrigin = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now()
                                                                                   - m_origin);
    return sinceOrigin.count() + GameRecord::kFinished + 1;
}
