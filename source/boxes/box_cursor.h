// Box headers, a cursor over the contents of one box, and the walk over the boxes inside another.
#pragma once

#include <cstdint>

#include "boxes/box_types.h"
#include "jp2k/result.h"

class JP2KCStmCache;

struct BoxHeader {
  uint64_t length;  // Of the whole box; 0 if it runs to the end of the file.
  uint32_t type;
  uint32_t headerLength;
};

// An extended length counts whole. Returns 0 or kJP2KBadBoxHeader.
int ReadBoxHeader(uint64_t* length, uint32_t* type, uint32_t* headerLength, JP2KCStmCache* cache);
inline int ReadBoxHeader(BoxHeader* header, JP2KCStmCache* cache) {
  return ReadBoxHeader(&header->length, &header->type, &header->headerLength, cache);
}
// The header of the box at the cursor, which stays where it is. False if the data ends inside the header.
bool PeekBoxHeader(BoxHeader* header, JP2KCStmCache* cache);

// Returns 0, kJP2KBadBoxLength for a length below the header's, or kJP2KBadBox where the data ends inside the box.
int SkipBoxContents(uint64_t length, uint32_t headerLength, JP2KCStmCache* cache);
// Skips whole boxes that must add up to `length` bytes.
int SkipJP2KFFBoxes(uint64_t length, JP2KCStmCache* cache);

// Never reads beyond its box. The first failure sticks: from then on every field reads as 0, so a reader may take
// several fields before it looks. A box without a length, and a field beyond the box, are kJP2KBadBoxLength; the end
// of the data inside the box is kJP2KBadBox.
class BoxCursor {
 public:
  BoxCursor(uint64_t length, uint32_t headerLength, JP2KCStmCache* cache);
  BoxCursor(const BoxHeader& header, JP2KCStmCache* cache) : BoxCursor(header.length, header.headerLength, cache) {}

  uint64_t Remaining() const { return mRemaining; }
  bool Failed() const { return mResult != kJP2KOk; }

  // Big-endian. Of a field of more than four bytes the last four are returned.
  uint32_t Field(int size);
  uint8_t Byte() { return static_cast<uint8_t>(Field(1)); }
  uint16_t Word() { return static_cast<uint16_t>(Field(2)); }
  uint32_t Long() { return Field(4); }
  void Bytes(uint8_t* to, int count);
  void Skip(uint64_t count);

  // Reads all that is left into a new block, which `data` owns whatever happens. More than a block can hold throws
  // kJP2KOutOfMemory.
  void TakeRest(uint8_t*& data, uint32_t& length);

  // Both end the reading, and return the first failure. Finish moves to the end of the box.
  int Fail(int result);
  int Finish();

 private:
  bool Claim(uint64_t count);

  JP2KCStmCache* mCache;
  uint64_t mRemaining;
  int mResult = kJP2KOk;
};

// 0 if the box at the cursor fits into the `room` bytes that are left of its super box; kJP2KBadBox if it does not,
// runs to the end of the file, or if the data ends first.
int CheckNextBoxFits(uint64_t room, JP2KCStmCache* cache);

// Calls `read(header)`, which consumes the box and returns a result code, for each box from `offset` within a super box
// of `length` bytes.
template <class Reader>
int ForEachSubBox(uint64_t length, uint64_t offset, JP2KCStmCache* cache, Reader read) {
  while (offset < length) {
    BoxHeader header{};
    if (const int result = CheckNextBoxFits(length - offset, cache)) return result;
    if (const int result = ReadBoxHeader(&header, cache)) return result;
    if (const int result = read(header)) return result;
    offset += header.length;
  }
  return kJP2KOk;
}

inline int SkipBox(const BoxHeader& header, JP2KCStmCache* cache) {
  return SkipBoxContents(header.length, header.headerLength, cache);
}
