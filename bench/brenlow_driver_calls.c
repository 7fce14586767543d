/* The floor of `brenlow measure --count 1` as a process: a C program that
 * loads the driver and makes the card calls brenlow makes for one sweep of
 * the 24 lines (the card count, then the five reads of each line), nothing
 * else. */
#include "kestly/kestly.h"

int main(void) {
    volatile uint32_t sink = 0;
    if (GetNumCards() < 1) {
        return 3;
    }
    for (uint32_t line = 0; line < 24; ++line) {
        const uint32_t base = (line + 1) * 0x100;
        sink += RelInPort(0, base + 0x30);
        sink += RelInPort(0, base + 0x34);
        sink += RelInPortL(0, base + 0x1C);
        sink += RelInPort(0, base + 0x20);
        sink += RelInPort(0, base + 0x24);
    }
    (void)sink;
    return 0;
}
