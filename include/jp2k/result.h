/* Result codes, and the error record that says where a failure arose. */
#ifndef JP2K_RESULT_H
#define JP2K_RESULT_H

/* What an entry that returns a status may return. */
enum {
  kJP2KOk = 0,
  kJP2KEmptyStream = 3,        /* The input stream holds no bytes. */
  kJP2KFetchTooLarge = 5,      /* More bytes were asked of the read cache than it may hold. */
  kJP2KBufferLimit = 6,        /* A page size exceeds the paged buffer manager's total. */
  kJP2KOutOfMemory = 8,        /* The host refused an allocation, or a size exceeds 2^31 - 1 bytes. */
  kJP2KBadHeader = 10,         /* A marker segment or header is malformed, misplaced or missing. */
  kJP2KTilePartOrder = 11,     /* A tile-part skips an index. */
  kJP2KMisplacedCOD = 12,      /* COD stands outside the first tile-part of a tile. */
  kJP2KMisplacedQCD = 13,      /* QCD stands outside the first tile-part of a tile. */
  kJP2KOverflow = 14,          /* A size or count lies beyond the supported range. */
  kJP2KInvalidArgument = 15,   /* A bad argument, a call out of order, or a stream that cannot be used or written. */
  kJP2KEmptyAllocator = 16,    /* A block allocator without blocks was asked to reset. */
  kJP2KNotJPEG2000 = 17,       /* The stream is neither a codestream nor a JP2/JPX file. */
  kJP2KBadField = 18,          /* A signature, coding style or region style has a value that is not accepted. */
  kJP2KMissingMarker = 20,     /* SOP or EPH is missing; also a fetch of more than four bytes. */
  kJP2KBadBox = 21,            /* A box is malformed, runs past its super box or the data, or is missing. */
  kJP2KShortRead = 22,         /* Not returned: the data ending inside a box is kJP2KBadBox. */
  kJP2KAtCodestream = 23,      /* The box reader has reached the codestream: its normal end. */
  kJP2KBadBoxHeader = 25,      /* A box header is cut off, or its length is below its own size. */
  kJP2KBadBoxLength = 26,      /* A box is too small for its fields, or leaves its length open where it may not. */
  kJP2KEndOfCodestream = 27,   /* An empty packet, or the end of the data where a packet should start. */
  kJP2KCancelled = 28,         /* The host's cancel procedure asked to stop. */
  kJP2KNotSupported = 29,      /* Valid JPEG 2000 that this library does not handle. */
  kJP2KUnknownException = 32,  /* Something other than the library's exception was thrown, by a callback for one. */
  kJP2KMissingImageHeader = 33 /* The JP2 header box does not begin with the image header box. */
};

/* How far a failure reaches. */
enum {
  kJP2KSeverityNone = 0,
  kJP2KSeverityLocal = 1, /* It concerns one tile-part header or one inconsistent set of parameters. */
  kJP2KSeverityFatal = 3  /* Any other failure. */
};

/* One failure. JP2KImageGetErrorDetails returns the last one of an image. */
typedef struct IJP2KException {
  int code;         /* The result code. */
  int line;         /* Names the place within `file`; -1 in a cleared record. */
  const char* file; /* Constant text that names the unit that raised the failure; never freed. */
  int severity;     /* kJP2KSeverityLocal or kJP2KSeverityFatal. */

#ifdef __cplusplus
  void Clone(const IJP2KException* source);
  void ClearErrState();
  const char* GetErrString() const;
#endif
} IJP2KException;

#endif
