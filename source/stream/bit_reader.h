// Reads bytes and bits from a range of memory: the coded segments of a code-block.
#pragma once

#include <cstdint>

// Owns nothing. The tier-1 decoders work on the fields directly. Only the packet-header bits test for the end.
class JP2KDecDataMgr {
 public:
  static constexpr uint8_t kByteUsedUp = 8;

  const uint8_t* cursor;
  const uint8_t* end;
  unsigned int bytesConsumed;
  uint8_t lastByte;     // The byte taken last; at first, the one in front of the range.
  uint8_t bitPosition;  // Of the next bit of `lastByte`, from the most significant; or kByteUsedUp.

  // data[-1] must be readable. Call AlignByte before reading bits. The byte counter keeps its value.
  void InitDecoder(const uint8_t* data, unsigned int length) {
    cursor = data;
    end = data + length;
    lastByte = data[-1];
    bitPosition = 0;
  }

  uint8_t Fetch_1_Byte() {
    ++bytesConsumed;
    return lastByte = *cursor++;
  }
  // Big-endian. More than four bytes give kJP2KMissingMarker as the value, and take nothing.
  unsigned int FetchBytes(unsigned int count);

  unsigned int Fetch1Bit();
  unsigned int FetchBits(unsigned int count);
  // Skips the stuffed bit after 0xFF (ISO/IEC 15444-1 B.10.1 and D.6). Past the end every bit is 1.
  unsigned int Fetch1PktHdrBit() {
    if (bitPosition == kByteUsedUp) {
      if (ReachedEnd()) return 1;
      bitPosition = lastByte == 0xFF ? 1 : 0;
      Fetch_1_Byte();
    }
    return lastByte >> (7 - bitPosition++) & 1;
  }
  unsigned int FetchPktHdrBits(unsigned int count);
  void AlignByte() { bitPosition = kByteUsedUp; }

  bool ReachedEnd() const { return cursor == end; }
  void MoveToEnd() { cursor = end; }
  uint8_t ReturnByteValue(unsigned int index) const { return cursor[index]; }
  const uint8_t* GetCurrDecodePtr() const { return cursor; }
  const uint8_t* GetEndDecodePtr() const { return end; }
  void AssignDecodePtr(const uint8_t* position) { cursor = position; }
  // Skips bytes without counting them.
  void AdvanceDecodePtr(unsigned int count);
  // Moves the cursor and the counter; a negative distance goes back.
  void rewindDecodePtr(int distance);

  unsigned int GetBytesDecoded() const { return bytesConsumed; }
  void SetBytesDecoded(unsigned int count) { bytesConsumed = count; }
  void ResetBytesDecoded() { bytesConsumed = 0; }
};
