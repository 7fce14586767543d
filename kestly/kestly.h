// Card driver library interface of the Brenlow I/O card.
//
// The library is closed; the tools bind libkestly.so.1 at load time and call
// these functions directly on the window thread, one at a time. The project
// ships a simulated library built to this interface (libkestly.so.1 in lib/),
// and a real driver replaces it through the library search path.
//
// Conventions shared by all functions:
//  - card: card number, 0 .. GetNumCards() - 1. Other numbers (the tools pass
//    -1 when no card is selected) name no card: reads give 0, mapping and
//    writes give a non-zero status.
//  - offset: a register offset in the card's current register space; the
//    tools only pass 16-bit offsets, zero-extended.
//  - A CardStatus result (uint16_t from the mapping and write calls) is 0 on
//    success. 0xAA55 is a distinct failure value; anything else is an error
//    code.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/// Number of cards the library knows; 0 or less means no cards. A count
/// below 0 is the library failing to count them, and errno tells why.
int32_t GetNumCards(void);

/// Identification and name of one card.
/// On entry *nameSize is the capacity of name in bytes (the tools pass 256).
/// On success returns non-zero, stores the identification value in *ident and
/// sets *nameSize to the bytes written including the terminating zero; the
/// name is 8-bit text. baseAddress is reserved and may be null.
/// On failure returns 0 and errno tells why.
int32_t QueryCardInfo(int32_t card, uint32_t* ident, void** baseAddress, uint32_t* nameSize,
                      char* name);

/// Selects the register space that the following port calls on this card
/// address: true = I/O-port space, false = memory space.
uint16_t RelChangeMapping(int32_t card, bool ioSpace);

/// Reads 8 bits; the low byte of the result is the byte read.
uint16_t RelInPortB(int32_t card, uint32_t offset);
/// Reads 16 bits, little-endian.
uint16_t RelInPort(int32_t card, uint32_t offset);
/// Reads 32 bits, little-endian.
uint32_t RelInPortL(int32_t card, uint32_t offset);

/// Writes 8, 16 or 32 bits; the result is a CardStatus, 0 = written.
uint16_t RelOutPortB(int32_t card, uint32_t offset, uint8_t value);
uint16_t RelOutPort(int32_t card, uint32_t offset, uint16_t value);
uint16_t RelOutPortL(int32_t card, uint32_t offset, uint32_t value);

#ifdef __cplusplus
}
#endif
