// What the fuzzers do with one input. Each installs the test host, and aborts on any broken promise.
#pragma once

#include <cstddef>

#include "support/host.h"

// The most that the library gets of the host's memory.
inline constexpr size_t kMemoryCap = size_t{64} << 20;

// A decoder's input is a file, followed by this many bytes that choose the calls. Zeros decode a few tiles plainly.
inline constexpr size_t kDecoderChoiceBytes = 48;
void FuzzDecoder(const Bytes& input);

// An encoder's input is read from the front as samples, and from the back as options and calls.
void FuzzEncoder(const Bytes& input);
