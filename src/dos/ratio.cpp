// ratio.cpp -- a part of a whole in thousandths.
#include "dos/ratio.h"

// Scales part by 1000 in three steps of ten, dividing whole instead where part would overflow,
// then rounds: 1 of 3 gives 1001 / 3 = 333.
uint16_t ratio_permille(int32_t part, int32_t whole)
{
    for (int i = 0; i < 3; ++i) {
        if (part <= 214748364)
            part = (int32_t)((uint32_t)part * 10u);
        else
            whole /= 10;
    }
    if (wrap_add(part, whole / 2) < part) {
        part /= 2;
        whole /= 2;
    }
    if (whole == 0)
        return 0;
    int32_t sum = wrap_add(part, whole / 2);
    // Negated as unsigned, because INT32_MIN / -1 does not fit 32 bits.
    if (whole == -1)
        return (uint16_t)(0u - (uint32_t)sum);
    return (uint16_t)(sum / whole);
}
