// Access to single samples of a state plane, and context indices from its column words. The library itself works on
// whole patches instead.
#pragma once

#include <cstdint>

#include "tier1/sig_plane.h"

// `y` is the row and `x` the column. Get4Bit gives rows y to y + 3 of one stripe, top row highest. Setters never clear.

// One word for each column.
unsigned int GetBit(const __jp2ksigplane32__* plane, int y, int x);
unsigned int Get4Bit(const __jp2ksigplane32__* plane, int y, int x);
void SetBit(__jp2ksigplane32__* plane, int y, int x);
void SetBit(__jp2ksigplane32__* plane, int y, int x, bool value);
// The top bit of `bits` goes to row y.
void Set4Bit(__jp2ksigplane32__* plane, unsigned int bits, int y, int x);

// Several words for each column.
unsigned int GetBit(const __jp2ksigplane32__* plane, int y, int x, int units);
unsigned int Get4Bit(const __jp2ksigplane32__* plane, int y, int x, int units);
void SetBit(__jp2ksigplane32__* plane, int y, int x, int units);

unsigned int GetBit(const __jp2ksigplane64__* plane, int y, int x);
unsigned int Get4Bit(const __jp2ksigplane64__* plane, int y, int x);
void SetBit(__jp2ksigplane64__* plane, int y, int x);

// One byte for each stripe.
unsigned int GetBit(const __jp2ksigplane8__* plane, int y, int x, int units);
unsigned int Get4Bit(const __jp2ksigplane8__* plane, int y, int x, int units);
void SetBit(__jp2ksigplane8__* plane, int y, int x, int units);

// Reduces each of width * height values to its sign: -1, 0 or 1.
void UpdateSignificanceState(signed char* values, int width, int height);

// The index into a significance table, from the units of a column and of the two beside it.
void createSignificanceContext8(uint8_t west, uint8_t centre, uint8_t east, int row, unsigned int* index);
void createSignificanceContextCausal(uint8_t west, uint8_t centre, uint8_t east, int row, unsigned int* index);
void createSignificanceContext64(uint64_t west, uint64_t centre, uint64_t east, uint64_t unused, int row,
                                 unsigned int* index);

// The index into SignContext, from the same units of the sign plane.
void createSignContext8(uint8_t west, uint8_t centre, uint8_t east, unsigned int significanceIndex, int row,
                        unsigned int* index);
void createSignContext8(const __jp2ksigplane8__* signs, int westUnit, unsigned int significanceIndex, int row,
                        unsigned int* index);
void createSignContextCausal(uint8_t west, uint8_t centre, uint8_t east, unsigned int significanceIndex, int row,
                             unsigned int* index);
void createSignContext64(uint64_t west, uint64_t centre, uint64_t east, unsigned int significanceIndex, uint64_t unused,
                         int row, unsigned int* index);
