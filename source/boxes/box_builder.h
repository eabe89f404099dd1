// Appends one box, whose length need not be known beforehand.
#pragma once

#include <cstdint>

#include "base/safe_math.h"
#include "stream/bit_writer.h"

// Big-endian.
inline void Send_2_Bytes(uint32_t value, JP2KEncDataMgr* out) { out->SendBytes(value, 2); }
inline void Send_4_Bytes(uint32_t value, JP2KEncDataMgr* out) { out->SendBytes(value, 4); }

inline void WriteBoxHeader(uint32_t length, uint32_t type, JP2KEncDataMgr* out) {
  Send_4_Bytes(length, out);
  Send_4_Bytes(type, out);
}

// All that is appended during its life belongs to the box, other boxes too.
class BoxBuilder {
 public:
  BoxBuilder(JP2KEncDataMgr* out, uint32_t type) : mOut(out), mStart(out->GetBytesEncoded()) {
    WriteBoxHeader(0, type, out);
  }
  BoxBuilder(const BoxBuilder&) = delete;
  BoxBuilder& operator=(const BoxBuilder&) = delete;
  ~BoxBuilder() { mOut->SetDataValue(mOut->GetBytesEncoded() - mStart, sizeof(uint32_t), mStart); }

  void Byte(uint32_t value) { mOut->Send_1_Byte(static_cast<uint8_t>(value)); }
  void Word(uint32_t value) { Send_2_Bytes(value, mOut); }
  void Long(uint32_t value) { Send_4_Bytes(value, mOut); }
  void Bytes(const uint8_t* data, uint32_t count) { mOut->SendBuffer(data, CheckedSize(count)); }

 private:
  JP2KEncDataMgr* mOut;
  unsigned int mStart;
};
