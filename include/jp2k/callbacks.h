/* The tables through which the host supplies streams, samples and progress reports. The library keeps pointers to
 * them, so they must outlive the image that they are given to. Every call is made on the caller's thread. */
#ifndef JP2K_CALLBACKS_H
#define JP2K_CALLBACKS_H

#include <stdint.h>

#include "jp2k/library.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A callback's yes (non-zero) or no (0). */
typedef unsigned char JP2KBool;

/* What a stream is opened for. */
typedef int JP2KStmOpenMode;
enum { kJP2KOpenRead = 0, kJP2KOpenWrite = 1 };

/* What the offset of a seek is counted from. These are not the values of stdio. */
enum { kJP2KSeekCurrent = 0, kJP2KSeekStart = 1, kJP2KSeekEnd = 2 };

/* The host's stream procedures. All nine are required. A `stream` is the pointer that the host gave to the library; a
 * `handle` is what OpenStm returned for it, and has a position of its own that starts at 0. The encoder's temporary
 * stream is open twice at once, and what is written through one handle must be readable through the other, at the
 * position where it was written. An answer that breaks these promises counts as a failure of the stream: a seek that
 * returns another position than the one asked for (fseek returns 0), a seek to the end that TellStmPosition
 * contradicts, a read or write that claims more bytes than `count`, or a temporary stream that gives back other bytes
 * than were last written there (as a file opened for appending does).
 *
 * A file that is cut short makes a decoder seek beyond the end of its data. The host may go there, as fseek does, and
 * read nothing there; stop at the end and return that position; or fail the seek. For the last two the library asks
 * for the end (a seek to kJP2KSeekEnd with offset 0 and a TellStmPosition): if both answer the same position, and it
 * lies short of the target, the data ends there and decoding goes on as with the first. Any other answer fails the
 * stream. */
typedef struct JP2KStreamProcsEx {
  /* Returns a handle, or NULL if the stream cannot be opened. */
  void* (*OpenStm)(void* stream, JP2KStmOpenMode mode);
  /* Ends the life of a handle. The result is ignored. */
  int (*CloseStm)(void* handle);
  /* Returns the bytes read, which may be fewer than `count`; 0 at the end of the data; negative on error. */
  int (*Read)(void* handle, unsigned char* buffer, unsigned int count);
  /* Returns the bytes written; anything but `count` is a failure. */
  int (*Write)(void* handle, const unsigned char* buffer, unsigned int count);
  /* Returns the new position; negative on error. */
  int64_t (*Seek)(void* handle, int whence, int offset);
  /* Returns the position. */
  int64_t (*TellStmPosition)(void* handle);
  /* What the stream can do. */
  JP2KBool (*StmIsSeekable)(void* stream);
  JP2KBool (*StmIsReadable)(void* stream);
  JP2KBool (*StmIsWritable)(void* stream);
} JP2KStreamProcsEx;

/* The legacy form of JP2KStreamProcsEx, whose positions have 32 bits: their seek and tell answer with an int, so the
 * library never sends them to a position beyond 2^31 - 1. Data that lies wholly below it, cut short or not, decodes as
 * through the extended form. Bytes beyond it are read as they come, but not sought: for a target beyond it the library
 * seeks to 2^31 - 1 and reads a byte there, and only if the data ends before (the read delivers nothing, or the host
 * stops or fails short of it) does the target lie beyond the end, where the end that the host tells is taken.
 * Otherwise the seek fails the stream: a decode that seeks for its tile-parts and would have to look for them beyond
 * 2 GiB is refused with kJP2KInvalidArgument, and an encoder that would seek back beyond 2 GiB to finish its output
 * fails. */
typedef struct JP2KStreamProcs {
  void* (*OpenStm)(void* stream, JP2KStmOpenMode mode);
  int (*CloseStm)(void* handle);
  int (*Read)(void* handle, unsigned char* buffer, unsigned int count);
  int (*Write)(void* handle, const unsigned char* buffer, unsigned int count);
  int (*Seek)(void* handle, int whence, unsigned int offset);
  int (*TellStmPosition)(void* handle);
  JP2KBool (*StmIsSeekable)(void* stream);
  JP2KBool (*StmIsReadable)(void* stream);
  JP2KBool (*StmIsWritable)(void* stream);
} JP2KStreamProcs;

/* Follows the encoder's work; decoding reports nothing. Any slot may be NULL. */
typedef struct JP2KProgressProcs {
  JP2KBool (*CancelCallback)(void);             /* Yes ends the running call with kJP2KCancelled. */
  void (*BeginCallback)(void);                  /* A run of steps begins. */
  void (*EndCallback)(void);                    /* The run has ended. */
  void (*UpdateCallback)(int count, int total); /* `count` of `total` steps are done. */
} JP2KProgressProcs;

/* Delivers the encoder's samples, one tile at a time. Either callback may be NULL; components beyond the colour
 * channels always come from GetComponentTile.
 *
 * A callback returns a buffer made with the AllocBuf of the memory procedures, which the library then owns, or NULL
 * with a non-zero code in `*error`, which the failing call returns. Samples are unsigned and lie row after row: bytes
 * at 8 bits, words in the machine's byte order at 16, and at any other depth packed most significant bit first, with
 * each row padded to a whole byte. */
typedef struct JP2KImageDataProcs {
  /* Passed back to the callbacks. */
  void* clientData;
  /* The colour channels of a tile, pixel by pixel, at the depth of component 0. */
  JP2KBufID_I* (*GetInterleavedTile)(void* clientData, int tile, int* error);
  /* One component of a tile, at its own depth. */
  JP2KBufID_I* (*GetComponentTile)(void* clientData, int component, int tile, int* error);
} JP2KImageDataProcs;

/* What an initialisation is given besides the streams. The library keeps this pointer and the two inside it, so all
 * three tables must outlive the image. */
typedef struct JP2KClientProcs {
  JP2KProgressProcs* progress;   /* May be NULL. */
  JP2KImageDataProcs* imageData; /* Required by an encoder; not used by a decoder. */
} JP2KClientProcs;

#ifdef __cplusplus
}
#endif

#endif
