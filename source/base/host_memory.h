// The host's memory procedures, kept in both of their forms: the host's own table, and an adaptor for the other form.
#pragma once

#include "jp2k/library.h"

// The two views; null while the library is not initialised.
extern JP2KMemObjEx* cliMemObjEx;
extern JP2KMemObj* cliMemObj;

// The extended view, for a call that allocates. Before the library is initialised and after it is shut down there is
// none, and the call is out of order: kJP2KInvalidArgument.
JP2KMemObjEx& HostMemoryToAllocate();

// The tables that the host installed last.
extern JP2KMemObjEx* origJP2KMemObjEx;
extern JP2KMemObj* origJP2KMemObj;

// The adaptors: an extended table in legacy form, and a legacy table in extended form.
extern JP2KMemObj dummyJP2KMemObj;
extern JP2KMemObjEx dummyJP2KMemObjEx;
JP2KMemObj* JP2KGetDummyMemFuncs();
JP2KMemObjEx* JP2KGetDummyMemFuncsEx();

void InstallHostMemory(JP2KMemObjEx* memory);
void InstallHostMemory(JP2KMemObj* memory);
void ForgetHostMemory();
