#include "protocol_ink.h"

#include <QtGlobal>

int calc_ink_percentage(uint32_t count)
{
    if (count > INK_COUNT_LIMIT)
        return 0;
    const int percent = 100 - static_cast<int>(count / INK_DROPS_PER_PERCENT);
    if (percent < 0) {
        // The log reports the level per percent in hundreds of drops.
        qInfo("[RIR][INFO]%s:  count = %d, max_level = %d", "calc_ink_percentage",
              static_cast<int>(count), static_cast<int>(INK_DROPS_PER_PERCENT / 100));
        return 0;
    }
    return percent;
}
