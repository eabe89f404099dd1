/*
 * Takes bytes or bits off a range of memory, moving one shared cursor. Bit reads work on the byte
 * taken last, so AlignByte has to come between a byte read and the next bit read.
 */
#include "stream/bit_reader.h"

#include "jp2k/result.h"

unsigned int JP2KDecDataMgr::FetchBytes(unsigned int count) {
  unsigned int value = 0;
  if (count > sizeof value) return kJP2KMissingMarker;
  while (count-- > 0) value = value << 8 | Fetch_1_Byte();
  return value;
}

unsigned int JP2KDecDataMgr::Fetch1Bit() {
  if (bitPosition == kByteUsedUp) {
    Fetch_1_Byte();
    bitPosition = 0;
  }
  return lastByte >> (7 - bitPosition++) & 1;
}

unsigned int JP2KDecDataMgr::FetchBits(unsigned int count) {
  unsigned int value = 0;
  while (count-- > 0) value = value << 1 | Fetch1Bit();
  return value;
}

unsigned int JP2KDecDataMgr::FetchPktHdrBits(unsigned int count) {
  unsigned int value = 0;
  while (count-- > 0) value = value << 1 | Fetch1PktHdrBit();
  return value;
}

void JP2KDecDataMgr::AdvanceDecodePtr(unsigned int count) {
  cursor += count;
  bitPosition = 0;
}

void JP2KDecDataMgr::rewindDecodePtr(int distance) {
  cursor += distance;
  // Unsigned wraparound does the subtraction: -2 converts to 2^32 - 2, and adding that lowers the
  // counter by 2.
  bytesConsumed += static_cast<unsigned int>(distance);
  AlignByte();
}
