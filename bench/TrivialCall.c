/* The floor of a call into a shared library: an exported function with the
   signature of the driver's register read that only returns its argument,
   called through the PLT as the driver's functions are. */
#include <stdint.h>

uint32_t BenchTrivialCall(int32_t card, uint32_t offset) {
    (void)card;
    return offset;
}
