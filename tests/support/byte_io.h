// Composing byte sequences, and passing them to and from the library's readers and writers.
#pragma once

#include <string_view>
#include <utility>

#include "base/scope_guards.h"
#include "stream/bit_writer.h"
#include "stream/read_cache.h"
#include "support/host.h"

inline Bytes operator+(Bytes front, const Bytes& back) {
  for (const uint8_t byte : back) front.push_back(byte);
  return front;
}

inline Bytes U16(uint32_t value) { return {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)}; }
inline Bytes U32(uint32_t value) { return U16(value >> 16) + U16(value); }
inline Bytes Ascii(std::string_view text) { return {text.begin(), text.end()}; }
inline Bytes BytesAt(const uint8_t* data, size_t count) { return {data, data + count}; }
inline Bytes FirstBytes(const Bytes& bytes, size_t count) { return BytesAt(bytes.data(), count); }

inline Bytes Repeated(const Bytes& bytes, int times) {
  Bytes all;
  for (int i = 0; i < times; ++i) all = std::move(all) + bytes;
  return all;
}

// A read cache over bytes in memory. As a pipe it cannot seek and delivers a few bytes at a time.
struct CachedInput {
  enum Kind { kFile, kPipe };

  explicit CachedInput(Bytes contents, Kind kind = kFile) : stream(std::move(contents)) {
    stream.seekable = kind == kFile;
    if (kind == kPipe) stream.readLimit = 7;
    codeStream.InitJP2KCodeStm(0, 1, &stream, &gStreamProcs, kJP2KOpenRead, 0);
    cache.InitCstmCache(kCacheFillSize, kCacheMaxSize, &codeStream);
  }

  MemoryStream stream;
  Scoped<JP2KCodeStm> codeStream;
  Scoped<JP2KCStmCache> cache;
};

// What `write(writer)` appends to an empty writer.
template <class Write>
Bytes WrittenBy(Write write) {
  Scoped<JP2KEncDataMgr> out;
  out.InitDataMgr(64);
  write(&out);
  return BytesAt(out.GetDataBuffer(), out.GetBytesEncoded());
}
