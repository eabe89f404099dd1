// The in-memory host that all tests, fuzzers and benchmarks share: memory that is counted, fenced and able to fail,
// and streams that can misbehave in every way that the interface allows.
#pragma once

#include <atomic>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "jp2k/callbacks.h"
#include "jp2k/library.h"

using Bytes = std::vector<uint8_t>;

// Counts the calls of one host procedure, and makes the chosen ones fail.
class Fault {
 public:
  // The n-th call from now, counted from 1, fails; with `persistent` so does every later one.
  void FailAt(long n, bool persistent = false);
  void Disarm() { FailAt(0); }
  // Counts a call and says whether it is to fail.
  bool Strikes();

  long calls() const { return mCalls; }
  bool struck() const { return mFailAt != 0 && mCalls >= mFailAt; }

 private:
  std::atomic<long> mCalls{0};
  long mFailAt = 0;
  bool mPersistent = false;
};

struct HostState {
  Fault allocation;  // Malloc and AllocBuf.
  Fault lock;        // LockBuf.
  size_t cap = SIZE_MAX;
  bool poison = true;  // Fill fresh memory with a pattern.

  std::atomic<long> blocks{0};
  std::atomic<size_t> bytes{0};
  std::atomic<size_t> peakBytes{0};
  std::atomic<long> locks{0};  // A buffer that is freed while locked leaves its lock counted.
  std::atomic<long> handles{0};
};

extern HostState gHost;
extern JP2KMemObjEx gMemoryProcs;
extern JP2KMemObj gLegacyMemoryProcs;
extern JP2KStreamProcsEx gStreamProcs;
extern JP2KStreamProcs gLegacyStreamProcs;

// Puts gHost back to its defaults and installs gMemoryProcs.
void InstallTestHost();
// What the library still holds, in words; empty if nothing.
std::string Leftovers();

// A host buffer with these contents, and the contents of one.
JP2KBufID_I* MakeBuffer(const Bytes& contents);
Bytes BufferContents(JP2KBufID_I* id);
size_t BufferSize(JP2KBufID_I* id);

// The `stream` of gStreamProcs and gLegacyStreamProcs.
struct MemoryStream {
  MemoryStream() = default;
  explicit MemoryStream(Bytes contents) : data(std::move(contents)) {}

  Bytes data;
  bool seekable = true;
  bool readable = true;
  bool writable = true;
  size_t readLimit = SIZE_MAX;  // The most that one read delivers.
  size_t capacity = SIZE_MAX;   // A write stops short here, as on a full disk.
  Fault open;
  Fault read;
  Fault write;
  Fault seek;
  size_t bytesRead = 0;
  size_t failedReadPosition = 0;

  // What a seek beyond the end of the data does. Each is honest: it goes there, as fseek does, and reads there deliver
  // nothing; it stops at the end and returns that position; or it fails.
  enum class PastTheEnd { kGoes, kStops, kFails };
  PastTheEnd pastTheEnd = PastTheEnd::kGoes;

  // Answers that break the promises of callbacks.h, as some hosts give them.
  bool seekAnswersZero = false;  // A seek that succeeds returns 0, as fseek does.
  int64_t seekSkew = 0;          // Is added to the position that a seek which succeeds returns.
  int64_t tellSkew = 0;          // Is added to the position that tell returns.
  bool overclaims = false;       // A struck read or write does its work, and claims a byte more than it was asked for.
  bool appends = false;          // Each write goes to the end, as in a file opened for appending.

  // After this many calls of Read, Write, Seek and Tell every one fails, so that a library that would go on asking
  // fails its test instead of hanging it.
  long callLimit = LONG_MAX;
  long calls = 0;
};

// Where the conformance streams are; empty if JP2K_CONFORMANCE_DIR is not set.
std::string ConformanceFolder();
Bytes ReadFile(const std::string& path);
void WriteFile(const std::string& path, const Bytes& contents);
