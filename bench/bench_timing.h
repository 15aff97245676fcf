#pragma once

// What every benchmark here measures with: a wall-clock stopwatch and numbered ids.
#include <chrono>
#include <string>

namespace pellacorda::bench {

// Appending instead of `"p" + std::to_string(n)` keeps GCC 12's false -Wrestrict quiet at -O3.
inline std::string numbered(const char *prefix, int number)
{
    std::string text(prefix);
    text += std::to_string(number);
    return text;
}

class Stopwatch
{
public:
    double seconds() const
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    }

private:
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

} // namespace pellacorda::bench
