/* Starting and stopping the library, and the memory procedures through which it allocates everything. */
#ifndef JP2K_LIBRARY_H
#define JP2K_LIBRARY_H

#ifdef __cplusplus
extern "C" {
#endif

/* Identifies a large buffer, whose bytes are reached by locking it. What an identifier points to is the host's own
 * business, except for its first byte, which the library overwrites. */
typedef struct JP2KBufID_I JP2KBufID_I;

/* The host's memory procedures. All eight are required. Blocks and locked buffers must be aligned for any scalar, and
 * need not be cleared. If images are used on several threads, these procedures are called on all of them. */
typedef struct JP2KMemObjEx {
  /* Makes a buffer of `size` bytes; NULL on failure. */
  JP2KBufID_I* (*AllocBuf)(unsigned int size);
  /* Returns the buffer's bytes, which must stay in place until it is unlocked; NULL on failure. */
  void* (*LockBuf)(JP2KBufID_I* id);
  /* Ends a lock. An image-data object also calls it before it frees a buffer, whether that is locked or not. */
  void (*UnLockBuf)(JP2KBufID_I* id);
  /* Releases a buffer. */
  void (*FreeBuf)(JP2KBufID_I* id);
  /* As malloc. */
  void* (*Malloc)(unsigned int size);
  /* As free: `block` may be NULL. */
  void (*Free)(void* block);
  /* As memcpy. */
  void* (*Memcpy)(void* to, const void* from, unsigned int count);
  /* As memset. */
  void* (*Memset)(void* to, int value, unsigned int count);
} JP2KMemObjEx;

/* The legacy form of JP2KMemObjEx: the same procedures behind one word, with signed counts for Memcpy and Memset. */
typedef struct JP2KMemObj {
  void* clientData; /* The host's; never read. */
  JP2KBufID_I* (*AllocBuf)(unsigned int size);
  void* (*LockBuf)(JP2KBufID_I* id);
  void (*UnLockBuf)(JP2KBufID_I* id);
  void (*FreeBuf)(JP2KBufID_I* id);
  void* (*Malloc)(unsigned int size);
  void (*Free)(void* block);
  void* (*Memcpy)(void* to, const void* from, int count);
  void* (*Memset)(void* to, int value, int count);
} JP2KMemObj;

/* Installs the memory procedures for the whole process and returns 0. One of the two must be called before any entry
 * that makes an object, and neither may overlap another call; before it, and after JP2KLibShutDown, a creator gives
 * NULL and any other entry that would allocate fails with kJP2KInvalidArgument. The table is not copied: it must
 * outlive every object of the library. Given NULL, they install nothing and return kJP2KInvalidArgument. */
int JP2KLibInitEx(JP2KMemObjEx* memory);
int JP2KLibInit(JP2KMemObj* memory);

/* Forgets the memory procedures and returns 0. Destroy every object first: nothing can be released afterwards. */
int JP2KLibShutDown(void);

/* The installed procedures in either form, whichever form the host installed; NULL while there are none. */
JP2KMemObjEx* JP2KGetMemObjEx(void);
JP2KMemObj* JP2KGetMemObj(void);

/* Constant texts: the library's version and its build date. */
const char* JP2KLibVersion(void);
const char* JP2KLibBuildDate(void);

#ifdef __cplusplus
}
#endif

#endif
