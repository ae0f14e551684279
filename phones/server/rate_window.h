#pragma once

#include <chrono>

// Events in a second, counted in windows of a second.
class RateWindow
{
public:
    bool admit(int perSecond, std::chrono::steady_clock::time_point now)
    {
        if (now - m_start >= std::chrono::seconds(1)) {
            m_start = now;
            m_count = 0;
        }
        return ++m_count <= perSecond;
    }

private:
    std::chrono::steady_clock::time_point m_start{};
    int m_count = 0;
};
