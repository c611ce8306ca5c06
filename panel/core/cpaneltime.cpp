#include "cpaneltime.h"

#include <atomic>
#include <climits>

namespace {
// Read by the link thread too (its Wi-Fi record wait).
std::atomic<int> s_iDivisor{1};
}  // namespace

int CPanelTime::Ms(qint64 ms)
{
    if (ms <= 0)
        return 0;
    qint64 scaled = ms / s_iDivisor.load();
    if (scaled < 1)
        scaled = 1;
    return scaled > INT_MAX ? INT_MAX : static_cast<int>(scaled);
}

void CPanelTime::SetDivisor(int divisor)
{
    s_iDivisor.store(divisor < 1 ? 1 : divisor);
}

int CPanelTime::Divisor()
{
    return s_iDivisor.load();
}
