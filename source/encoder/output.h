// The encoder's way to its output stream. A write, seek or flush that the host fails throws kJP2KInvalidArgument.
#pragma once

#include <climits>
#include <cstdint>

#include "base/exception.h"
#include "stream/code_stream.h"

// Writes big-endian fields and runs of bytes.
class Output {
 public:
  explicit Output(JP2KCodeStm& stream) : mStream(stream) {}

  void Write(const uint8_t* bytes, int count) { Check(count == 0 || mStream.write(bytes, count) == count); }
  void Write(const JP2KEncDataMgr& bytes) { Write(bytes.GetDataBuffer(), static_cast<int>(bytes.GetBytesEncoded())); }
  void Write16(unsigned int value) {
    const uint8_t bytes[] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    Write(bytes, sizeof bytes);
  }
  void Write32(uint32_t value) {
    Write16(value >> 16);
    Write16(value);
  }
  void Seek(int whence, int64_t offset) { Check(mStream.seek(whence, offset) >= 0); }
  void Flush() { Check(mStream.flushWriteBuffer() >= 0); }

 private:
  void Check(bool succeeded) const {
    if (!succeeded || mStream.WriteFailed()) ThrowError(kJP2KInvalidArgument, {kOriginImage, __LINE__});
  }

  JP2KCodeStm& mStream;
};

// A count of written bytes as the interface reports it. Throws kJP2KOverflow if it does not fit.
inline int ReportableLength(int64_t length) {
  if (length > INT_MAX) ThrowError(kJP2KOverflow, {kOriginImage, __LINE__});
  return static_cast<int>(length);
}
