// Box headers, a cursor over the contents of one box, and the walk over the boxes inside another.
#pragma once

#include <cstdint>

#include "boxes/box_types.h"
#include "jp2k/result.h"

class JP2KCStmCache;

struct BoxHeader {
  uint32_t length;  // Of the whole box; 0 if it runs to the end of the file.
  uint32_t type;
  uint32_t headerLength;
};

// Only the low 32 bits of an extended length count. Returns 0 or kJP2KBadBoxHeader.
int ReadBoxHeader(uint32_t* length, uint32_t* type, uint32_t* headerLength, JP2KCStmCache* cache);
inline int ReadBoxHeader(BoxHeader* header, JP2KCStmCache* cache) {
  return ReadBoxHeader(&header->length, &header->type, &header->headerLength, cache);
}

// Returns 0 or kJP2KBadBoxLength.
int SkipBoxContents(uint32_t length, uint32_t headerLength, JP2KCStmCache* cache);
// Skips whole boxes that must add up to `length` bytes.
int SkipJP2KFFBoxes(uint32_t length, JP2KCStmCache* cache);

// Never reads beyond its box. The first failure sticks: from then on every field reads as 0, so a reader may take
// several fields before it looks. A box without a length, a field outside the box and the end of the data are
// kJP2KBadBoxLength.
class BoxCursor {
 public:
  BoxCursor(uint32_t length, uint32_t headerLength, JP2KCStmCache* cache);
  BoxCursor(const BoxHeader& header, JP2KCStmCache* cache) : BoxCursor(header.length, header.headerLength, cache) {}

  uint32_t Remaining() const { return mRemaining; }
  bool Failed() const { return mResult != kJP2KOk; }

  // Big-endian. Of a field of more than four bytes the last four are returned.
  uint32_t Field(int size);
  uint8_t Byte() { return static_cast<uint8_t>(Field(1)); }
  uint16_t Word() { return static_cast<uint16_t>(Field(2)); }
  uint32_t Long() { return Field(4); }
  void Bytes(uint8_t* to, int count);
  void Skip(uint32_t count);

  // Reads all that is left into a new block, which `data` owns whatever happens. The end of the data is kJP2KShortRead.
  void TakeRest(uint8_t*& data, uint32_t& length);

  // Both end the reading, and return the first failure. Finish moves to the end of the box.
  int Fail(int result);
  int Finish();

 private:
  bool Claim(uint32_t count);

  JP2KCStmCache* mCache;
  uint32_t mRemaining;
  int mResult = kJP2KOk;
};

// Calls `read(header)`, which consumes the box and returns a result code, for each box from `offset` within a super box
// of `length` bytes. Writers get the length of a super box wrong, so the last box may overrun it.
template <class Reader>
int ForEachSubBox(uint32_t length, uint64_t offset, JP2KCStmCache* cache, Reader read) {
  while (offset < length) {
    BoxHeader header{};
    if (const int result = ReadBoxHeader(&header, cache)) return result;
    if (const int result = read(header)) return result;
    if (header.length == 0) return kJP2KBadBoxLength;
    offset += header.length;
  }
  return kJP2KOk;
}

inline int SkipBox(const BoxHeader& header, JP2KCStmCache* cache) {
  return SkipBoxContents(header.length, header.headerLength, cache);
}
