/* A host for jp2k over malloc and stdio, in plain C99. Copy this file and host.c into your own program. */
#ifndef HOST_H
#define HOST_H

#include <jp2k/jp2k.h>
#include <stdio.h>

/* For JP2KLibInitEx. Its LockBuf reaches the bytes of the buffers that the library hands out. */
extern JP2KMemObjEx gHostMemory;

/* For JP2KImageInitDecoderEx and JP2KImageInitEncoderEx, with the address of a HostStream as the stream. */
extern JP2KStreamProcsEx gHostStreams;

typedef struct HostStream {
  FILE* file;
  int error; /* The errno of a failed read, write or seek, which the library's result does not tell; else 0. */
  JP2KBool seekable;
  JP2KBool writing; /* The last transfer was a write. */
  long position;    /* Where `file` stands. */
} HostStream;

/* A stream over a binary file that stands at its start. The file stays the caller's to close. */
HostStream HostStreamOver(FILE* file);

/* A result code in words. */
const char* HostResultText(int result);

#endif
