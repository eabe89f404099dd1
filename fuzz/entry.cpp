// The entry that libFuzzer calls. The build names the harness.
#include "fuzz/harnesses.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  JP2K_HARNESS(Bytes(data, data + size));
  return 0;
}
