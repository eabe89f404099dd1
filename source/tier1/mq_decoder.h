// The MQ decoder of ISO/IEC 15444-1 Annex C, as it rests between the layers of a code-block.
#pragma once

#include <cstdint>

class JP2KBlkAllocator;
class JP2KDecDataMgr;

inline constexpr uint8_t kLog2ContextCount = 5;

struct JP2KArithDecoderBuffer {
  uint8_t* state;  // For each context, its row of kMqStates.
  uint8_t* mps;    // For each context, its more probable symbol.
  uint8_t log2Count;
};

// The coding passes do not decode through this object, but through an MqReader that borrows its state.
class JP2KArithDecoder {
 public:
  // Makes 2^log2Count contexts, at least 32, in their initial states. Returns 0 or throws kJP2KOutOfMemory; what was
  // allocated before a failure goes with FreeContextBuffer, which is safe at any time.
  int AllocateContextBuffer(uint8_t log2Count, JP2KBlkAllocator* allocator);
  void FreeContextBuffer(JP2KBlkAllocator* allocator);
  void ResetContexts();
  void SetContextBuffer(const JP2KArithDecoderBuffer* from);
  JP2KArithDecoderBuffer* GetContextBuffer() const { return mContexts; }

  void AssignDecoder(JP2KDecDataMgr* source) { mSource = source; }
  JP2KDecDataMgr* GetDataMgr() const { return mSource; }

  // INITDEC over the segment that the source spans. The contexts keep their states.
  void InitArithDecoder();
  // BYTEIN. Past the end of the segment, and from a marker on, it supplies 1 bits.
  void ByteIn();
  // DECODE in the context with these two bytes, which it updates.
  int Decode(uint8_t* state, uint8_t* mps);

  // The registers, by the standard's names.
  uint32_t mC;
  uint32_t mA;
  uint8_t mB;
  int mCT;

 private:
  JP2KDecDataMgr* mSource;
  JP2KArithDecoderBuffer* mContexts;
};
