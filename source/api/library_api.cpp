#include "base/build_info.h"
#include "base/host_memory.h"
#include "jp2k/library.h"
#include "jp2k/result.h"

namespace {

// A missing table would be called through at the first allocation: the procedures in force stay instead.
template <class Table>
int Install(Table* memory) {
  if (memory == nullptr) return kJP2KInvalidArgument;
  InstallHostMemory(memory);
  return kJP2KOk;
}

}  // namespace

int JP2KLibInitEx(JP2KMemObjEx* memory) { return Install(memory); }

int JP2KLibInit(JP2KMemObj* memory) { return Install(memory); }

int JP2KLibShutDown() {
  ForgetHostMemory();
  return kJP2KOk;
}

JP2KMemObjEx* JP2KGetMemObjEx() { return cliMemObjEx; }
JP2KMemObj* JP2KGetMemObj() { return cliMemObj; }

const char* JP2KLibVersion() { return JPEG2K_EMBEDDED_IPID != nullptr ? JP2K_VERSION : nullptr; }
const char* JP2KLibBuildDate() { return JP2K_BUILD_DATE; }
