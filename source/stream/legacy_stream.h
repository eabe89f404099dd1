// Presents legacy stream procedures, whose positions have 32 bits, as extended ones.
#pragma once

#include <cstdint>

#include "jp2k/callbacks.h"

// What the adapted procedures take as a stream, and what they make as a handle. A record around a null stream, or
// without procedures, can do nothing and does not open.
struct JP2KImageCliStm {
  void* stream;  // The host's stream, or the handle that it opened.
  JP2KStreamProcs* procs;
};

// A new record, and a new table of the entries below. The caller frees both once its code streams are closed.
JP2KImageCliStm* NewLegacyStream(void* stream, JP2KStreamProcs* procs);
JP2KStreamProcsEx* JP2KCreateStreamProcsEx(JP2KStreamProcs* procs);

// The farthest position that the procedures of a table can carry: for the adapted table 2^31 - 1, since the legacy
// seek and tell answer with an int.
int64_t FarthestPositionOf(const JP2KStreamProcsEx* procs);

void* JP2KImageCliOpenStm(void* stream, JP2KStmOpenMode mode);
int JP2KImageCliCloseStm(void* handle);
int JP2KImageCliRead(void* handle, unsigned char* buffer, unsigned int count);
int JP2KImageCliWrite(void* handle, const unsigned char* buffer, unsigned int count);
int64_t JP2KImageCliSeek(void* handle, int whence, int offset);
int64_t JP2KImageCliTellStmPosition(void* handle);
JP2KBool JP2KImageCliStmIsSeekable(void* stream);
JP2KBool JP2KImageCliStmIsReadable(void* stream);
JP2KBool JP2KImageCliStmIsWritable(void* stream);
