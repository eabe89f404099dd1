// The MQ arithmetic encoder of ISO/IEC 15444-1 Annex C.
#pragma once

#include <cstdint>

#include "tier1/mq_table.h"

class JP2KEncDataMgr;

// The adaptive state of each context.
struct JP2KArithEncoderBuffer {
  uint8_t* state;  // A row of Table C.2.
  uint8_t* mps;
  uint8_t log2Count;
};

inline constexpr uint8_t kLog2EncoderContexts = 5;

// The number by which a symbol names the uniform context, which has no stored state.
inline constexpr int kUniformSymbolContext = kNumAdaptiveContexts;

// A decision and the context in which it is to be coded, as one byte.
constexpr uint32_t MqSymbol(uint32_t context, uint32_t decision) { return 2 * context + decision; }

struct MqEncoderRegisters {
  uint32_t c;  // The fraction in bits 0 to 18, the next byte in bits 19 to 26, a carry in bit 27.
  uint32_t a;
  uint8_t b;  // The last byte produced, which is held back because a carry may still reach it.
  int ct;     // The shifts until the next byte is produced.
};

// Appends codewords to a sink, whose first byte is a dummy: the one that Annex C places before the first codeword.
// Zeroed memory is an encoder without contexts. Whatever writes throws if the sink cannot grow.
class JP2KArithEncoder {
 public:
  // `log2Count` is at least kLog2EncoderContexts.
  int AllocateContextBuffer(unsigned char log2Count);
  void FreeContextBuffer();
  void Die() { FreeContextBuffer(); }
  void ResetContexts();
  void SetContextBuffer(const JP2KArithEncoderBuffer* source);
  JP2KArithEncoderBuffer* GetContextBuffer() const { return mContexts; }

  // The sink stays the caller's.
  void AssignDataMgr(JP2KEncDataMgr* sink) { mSink = sink; }
  JP2KEncDataMgr* GetDataMgr() const { return mSink; }

  // Starts a codeword. The sink's last byte is taken back until the codeword's first byte is produced.
  void InitArithEncoder();
  // Codes a run of MqSymbol values.
  void EncodeSymbols(const uint8_t* symbols, int count);
  void Encode(bool decision, unsigned char* state, unsigned char* mps);
  void ByteOut();
  // Ends the codeword with as few bytes as a decoder needs that goes on with 1 bits (D.4.2). It never ends in 0xFF.
  void Terminate();
  // Ends the codeword as C.2.9 does, and appends the marker 0xFFAC.
  void Flush();

  // How many bytes beyond those in the sink a decoder needs at most for the decisions coded so far.
  int EstimateLength() const;
  int GetNumBitsInCodeReg() const;
  void InitLengthEstimation() { mShadow = mRegisters; }
  void SimulateByteOut();

 private:
  MqEncoderRegisters mRegisters;
  MqEncoderRegisters mShadow;
  JP2KEncDataMgr* mSink;
  JP2KArithEncoderBuffer* mContexts;
};
