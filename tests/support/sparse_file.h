// A host file of gigabytes that holds a few runs of bytes with zeros between them, and takes no more memory than the
// runs. It serves both forms of the stream procedures; with the legacy ones, positions beyond 2^31 - 1 are answered as
// the hosts that were written for them answer.
#pragma once

#include <climits>
#include <cstdint>
#include <map>

#include "support/host.h"

struct SparseFile {
  // What a legacy seek or tell answers for a position beyond 2^31 - 1: the position cut to 32 bits, as a host over
  // ftello cast to int does; or -1, for a seek without moving.
  enum class LegacyPositions { kCut, kRefused };

  void Put(uint64_t offset, const Bytes& bytes);

  uint64_t size = 0;
  std::map<uint64_t, Bytes> runs;  // By their first positions; they do not overlap.
  MemoryStream::PastTheEnd pastTheEnd = MemoryStream::PastTheEnd::kStops;
  LegacyPositions legacyPositions = LegacyPositions::kCut;
  // After this many bytes every read fails, so that a library that would read its way through gigabytes fails its
  // test in a moment instead.
  uint64_t readBudget = UINT64_MAX;
  uint64_t bytesRead = 0;
  uint64_t farthestSought = 0;  // The farthest position that a seek has asked for.
};

extern JP2KStreamProcsEx gSparseProcs;
extern JP2KStreamProcs gLegacySparseProcs;
