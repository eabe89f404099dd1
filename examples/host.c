#include "host.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

/* ---- Memory ---- */

/* A buffer is one block: this header, then the bytes. They never move, so a lock has nothing to do. */
typedef union BufferHeader {
  unsigned char tag; /* The first byte is the library's. */
  long double alignment;
} BufferHeader;

static JP2KBufID_I* AllocBuf(unsigned int size) { return malloc(sizeof(BufferHeader) + size); }
static void* LockBuf(JP2KBufID_I* id) { return (BufferHeader*)id + 1; }
static void UnLockBuf(JP2KBufID_I* id) { (void)id; }
static void FreeBuf(JP2KBufID_I* id) { free(id); }
static void* Malloc(unsigned int size) { return malloc(size > 0 ? size : 1); }
static void* Memcpy(void* to, const void* from, unsigned int count) { return memcpy(to, from, count); }
static void* Memset(void* to, int value, unsigned int count) { return memset(to, value, count); }

JP2KMemObjEx gHostMemory = {AllocBuf, LockBuf, UnLockBuf, FreeBuf, Malloc, free, Memcpy, Memset};

/* ---- Streams ---- */

/* A stream can be open more than once, so each handle has a position of its own. */
typedef struct Handle {
  HostStream* stream;
  long position;
} Handle;

HostStream HostStreamOver(FILE* file) {
  const HostStream stream = {.file = file, .seekable = file != NULL && fseek(file, 0, SEEK_SET) == 0};
  return stream;
}

static int NoteError(HostStream* stream) {
  stream->error = errno;
  return -1;
}

/* Brings the file to the handle's position. stdio also wants a seek between a write and a read. */
static int Prepare(const Handle* handle, JP2KBool writing) {
  HostStream* stream = handle->stream;
  const int mustSeek = stream->position != handle->position || (stream->seekable && stream->writing != writing);
  if (mustSeek && fseek(stream->file, handle->position, SEEK_SET) != 0) return NoteError(stream);
  stream->writing = writing;
  return 0;
}

static int Advance(Handle* handle, size_t count) {
  handle->position += (long)count;
  handle->stream->position = handle->position;
  return ferror(handle->stream->file) ? NoteError(handle->stream) : (int)count;
}

static void* Open(void* stream, JP2KStmOpenMode mode) {
  (void)mode;
  if (((HostStream*)stream)->file == NULL) return NULL;
  Handle* handle = calloc(1, sizeof *handle);
  if (handle != NULL) handle->stream = stream;
  return handle;
}

static int Close(void* handle) {
  free(handle);
  return 0;
}

static int Read(void* opaque, unsigned char* buffer, unsigned int count) {
  Handle* handle = opaque;
  return Prepare(handle, 0) == 0 ? Advance(handle, fread(buffer, 1, count, handle->stream->file)) : -1;
}

static int Write(void* opaque, const unsigned char* buffer, unsigned int count) {
  Handle* handle = opaque;
  return Prepare(handle, 1) == 0 ? Advance(handle, fwrite(buffer, 1, count, handle->stream->file)) : -1;
}

static int64_t Seek(void* opaque, int whence, int offset) {
  Handle* handle = opaque;
  HostStream* stream = handle->stream;
  long origin = whence == kJP2KSeekStart ? 0 : handle->position;
  if (whence == kJP2KSeekEnd) {
    if (fseek(stream->file, 0, SEEK_END) != 0) return NoteError(stream);
    origin = stream->position = ftell(stream->file);
  }
  if (origin + offset < 0) return -1;
  handle->position = origin + offset;
  return handle->position;
}

static int64_t Tell(void* handle) { return ((Handle*)handle)->position; }
static JP2KBool IsSeekable(void* stream) { return ((HostStream*)stream)->seekable; }
/* stdio cannot say what a file was opened for. A transfer in the wrong direction fails. */
static JP2KBool IsOpen(void* stream) { return ((HostStream*)stream)->file != NULL; }

JP2KStreamProcsEx gHostStreams = {Open, Close, Read, Write, Seek, Tell, IsSeekable, IsOpen, IsOpen};

/* ---- Results ---- */

const char* HostResultText(int result) {
  switch (result) {
    case kJP2KOk: return "no error";
    case kJP2KOutOfMemory: return "out of memory";
    case kJP2KCancelled: return "cancelled";
    case kJP2KEmptyStream: return "the file is empty";
    case kJP2KNotJPEG2000: return "not a JPEG 2000 file";
    case kJP2KNotSupported: return "the image uses a feature of JPEG 2000 that is not supported";
    case kJP2KOverflow: return "the image is too large, or has too many tiles";
    case kJP2KInvalidArgument: return "the file cannot be used, or a parameter is out of range";
    case kJP2KUnknownException: return "an unexpected failure";
    default: return "the file is damaged or incomplete";
  }
}
