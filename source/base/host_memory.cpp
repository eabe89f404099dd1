/*
 * Holds the host's memory table and offers it in two forms, extended and legacy. Installing a
 * table of one form makes it the view of that form and fills the other view with an adaptor, whose
 * functions forward to the host's table through an orig pointer. That pointer is read at each
 * call, so it must be set before the adaptor is used. All of this is global state, shared by the
 * whole library.
 */
#include "base/host_memory.h"

#include "base/exception.h"

JP2KMemObjEx* cliMemObjEx = nullptr;
JP2KMemObj* cliMemObj = nullptr;
JP2KMemObjEx* origJP2KMemObjEx = nullptr;
JP2KMemObj* origJP2KMemObj = nullptr;
JP2KMemObj dummyJP2KMemObj{};
JP2KMemObjEx dummyJP2KMemObjEx{};

// Exported for hosts that link against them; the library counts nothing.
int filecount = 0;
int mallocID = 0;
int peakMallocID = 0;
int freeID = 0;

JP2KMemObjEx& HostMemoryToAllocate() {
  // Testing one view is enough, because both are set and cleared together.
  if (cliMemObjEx == nullptr) ThrowError(kJP2KInvalidArgument, {kOriginMemory, __LINE__});
  return *cliMemObjEx;
}

// ---- The extended table in legacy form ----

JP2KBufID_I* JP2KCliAllocBuf(unsigned int size) { return origJP2KMemObjEx->AllocBuf(size); }
void* JP2KCliLockBuf(JP2KBufID_I* id) { return origJP2KMemObjEx->LockBuf(id); }
void JP2KCliUnLockBuf(JP2KBufID_I* id) { origJP2KMemObjEx->UnLockBuf(id); }
void JP2KCliFreeBuf(JP2KBufID_I* id) { origJP2KMemObjEx->FreeBuf(id); }
void* JP2KCliMalloc(unsigned int size) { return origJP2KMemObjEx->Malloc(size); }
void JP2KCliFree(void* block) { origJP2KMemObjEx->Free(block); }
void* JP2KCliMemcpy(void* to, const void* from, int count) { return origJP2KMemObjEx->Memcpy(to, from, count); }
void* JP2KCliMemset(void* to, int value, int count) { return origJP2KMemObjEx->Memset(to, value, count); }

JP2KMemObj* JP2KGetDummyMemFuncs() {
  // Filled by position: the legacy table has one more member than the extended one, at the front,
  // which stays null here. The functions must keep the order of the members.
  dummyJP2KMemObj = {nullptr,       JP2KCliAllocBuf, JP2KCliLockBuf, JP2KCliUnLockBuf, JP2KCliFreeBuf,
                     JP2KCliMalloc, JP2KCliFree,     JP2KCliMemcpy,  JP2KCliMemset};
  return &dummyJP2KMemObj;
}

// ---- The legacy table in extended form ----

JP2KBufID_I* JP2KCliAllocBufEx(unsigned int size) { return origJP2KMemObj->AllocBuf(size); }
void* JP2KCliLockBufEx(JP2KBufID_I* id) { return origJP2KMemObj->LockBuf(id); }
void JP2KCliUnLockBufEx(JP2KBufID_I* id) { origJP2KMemObj->UnLockBuf(id); }
void JP2KCliFreeBufEx(JP2KBufID_I* id) { origJP2KMemObj->FreeBuf(id); }
void* JP2KCliMallocEx(unsigned int size) { return origJP2KMemObj->Malloc(size); }
void JP2KCliFreeEx(void* block) { origJP2KMemObj->Free(block); }
void* JP2KCliMemcpyEx(void* to, const void* from, unsigned int count) {
  // The legacy procedures count in int; the cast keeps the value for counts up to 2147483647.
  return origJP2KMemObj->Memcpy(to, from, static_cast<int>(count));
}
void* JP2KCliMemsetEx(void* to, int value, unsigned int count) {
  return origJP2KMemObj->Memset(to, value, static_cast<int>(count));
}

JP2KMemObjEx* JP2KGetDummyMemFuncsEx() {
  dummyJP2KMemObjEx = {JP2KCliAllocBufEx, JP2KCliLockBufEx, JP2KCliUnLockBufEx, JP2KCliFreeBufEx,
                       JP2KCliMallocEx,   JP2KCliFreeEx,    JP2KCliMemcpyEx,    JP2KCliMemsetEx};
  return &dummyJP2KMemObjEx;
}

// ---- Installing ----

void InstallHostMemory(JP2KMemObjEx* memory) {
  // origJP2KMemObj is left as it was, since the adaptor installed next reads only the extended
  // pointer.
  cliMemObjEx = origJP2KMemObjEx = memory;
  cliMemObj = JP2KGetDummyMemFuncs();
}

void InstallHostMemory(JP2KMemObj* memory) {
  cliMemObj = origJP2KMemObj = memory;
  // JP2KMalloc and its kin use the extended view, so with a legacy host they reach it through this
  // adaptor: Malloc calls JP2KCliMallocEx, which calls the host's Malloc.
  cliMemObjEx = JP2KGetDummyMemFuncsEx();
}

void ForgetHostMemory() {
  // Only the views are cleared, which is what makes HostMemoryToAllocate throw from now on.
  cliMemObj = nullptr;
  cliMemObjEx = nullptr;
}
