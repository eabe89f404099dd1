#include "unsupported.h"

#include <limits.h>
#include <stdint.h>
#include <string.h>

/* Markers of ISO/IEC 15444-1 Annex A. Those from 0xFF70 on are the segments of ISO/IEC 15444-2 in kNames. */
enum {
  kFirstMarker = 0xFF00,
  kFirstBareMarker = 0xFF30,
  kLastBareMarker = 0xFF3F,
  kMarkerSOC = 0xFF4F,
  kMarkerSIZ = 0xFF51,
  kMarkerCOD = 0xFF52,
  kMarkerCOC = 0xFF53,
  kFirstExtensionMarker = 0xFF70,
  kLastExtensionMarker = 0xFF79,
  kMarkerSOT = 0xFF90,
  kMarkerSOD = 0xFF93,
  kMarkerEOC = 0xFFD9
};

enum {
  kBoxCodestream = 0x6A703263,  /* 'jp2c' */
  kBoxJP2Header = 0x6A703268,   /* 'jp2h' */
  kBoxLayerHeader = 0x6A706C68, /* 'jplh' */
  kBoxHeaderSize = 8,
  kLongBoxHeaderSize = 16,
  kSegmentLengthSize = 2,
  kSizCanvasSize = 34,    /* Rsiz and the eight sizes and offsets. */
  kMinTilePartSize = 14,  /* SOT, and SOD. */
  kMaxOneByteIndex = 256, /* Components whose COC has a one-byte index. */
  kStyleHighThroughput = 0x40,
  kStyleMixed = 0x80,
  kMaxKernel = 1,
  kMaxComponentTransform = 1
};

/* Bit i of what a scan finds stands for kNames[i]. */
enum { kFoundHighThroughput = 0, kFoundMixed, kFoundKernel, kFoundComponentTransform, kFoundFirstSegment };

static const char* const kNames[] = {
    "the HT block coder of ISO/IEC 15444-15", "code-block style 0x80 of ISO/IEC 15444-15",
    "a wavelet kernel of ISO/IEC 15444-2",    "a multiple component transform of ISO/IEC 15444-2",
    "the DCO segment of ISO/IEC 15444-2",     "the VMS segment of ISO/IEC 15444-2",
    "the DFS segment of ISO/IEC 15444-2",     "the ADS segment of ISO/IEC 15444-2",
    "the MCT segment of ISO/IEC 15444-2",     "the MCC segment of ISO/IEC 15444-2",
    "the NLT segment of ISO/IEC 15444-2",     "the MCO segment of ISO/IEC 15444-2",
    "the CBD segment of ISO/IEC 15444-2",     "the ATK segment of ISO/IEC 15444-2"};

typedef struct Scan {
  FILE* file;
  int failed; /* A read or a seek went wrong, or the data ended. */
  unsigned int numComponents;
  uint32_t found;
} Scan;

/* A big-endian field of up to four bytes. */
static uint32_t Read(Scan* scan, int size) {
  uint32_t value = 0;
  for (int i = 0; i < size; ++i) {
    const int byte = getc(scan->file);
    if (byte == EOF) scan->failed = 1;
    value = value << 8 | (uint32_t)(byte & 0xFF);
  }
  return value;
}

static void SeekTo(Scan* scan, long position) {
  if (position < 0 || fseek(scan->file, position, SEEK_SET) != 0) scan->failed = 1;
}

static void Note(Scan* scan, int what) { scan->found |= UINT32_C(1) << what; }

/* Returns whether the codestream follows: at once in a codestream, or in the first 'jp2c' box of a file. */
static int FindCodestream(Scan* scan) {
  if (Read(scan, 2) == kMarkerSOC) return 1;
  for (long position = 0; !scan->failed;) {
    SeekTo(scan, position);
    const uint32_t shortLength = Read(scan, 4);
    const uint32_t type = Read(scan, 4);
    uint64_t length = shortLength;
    if (shortLength == 1) length = (uint64_t)Read(scan, 4) << 32 | Read(scan, 4);
    if (type == kBoxCodestream) return !scan->failed && Read(scan, 2) == kMarkerSOC;
    /* A header box that leaves its length open holds its own boxes, and the codestream follows them. */
    if (shortLength == 0 && (type == kBoxJP2Header || type == kBoxLayerHeader)) {
      position += kBoxHeaderSize;
      continue;
    }
    if (shortLength == 0 || length < (shortLength == 1 ? kLongBoxHeaderSize : kBoxHeaderSize)) return 0;
    if (length > (uint64_t)(LONG_MAX - position)) return 0; /* No file reaches so far. */
    position += (long)length;
  }
  return 0;
}

/* From the levels of SPcod or SPcoc on (ISO/IEC 15444-1 A.6.1). */
static void ReadCoding(Scan* scan) {
  Read(scan, 3); /* The levels and the code-block size. */
  const uint32_t style = Read(scan, 1);
  if ((style & kStyleHighThroughput) != 0) {
    Note(scan, kFoundHighThroughput);
  } else if ((style & kStyleMixed) != 0) {
    Note(scan, kFoundMixed);
  }
  if (Read(scan, 1) > kMaxKernel) Note(scan, kFoundKernel);
}

static void ReadSegment(Scan* scan, uint32_t marker) {
  if (marker == kMarkerSIZ) {
    Read(scan, kSizCanvasSize);
    scan->numComponents = Read(scan, 2);
  } else if (marker == kMarkerCOD) {
    Read(scan, 4); /* Scod, the order and the layers. */
    if (Read(scan, 1) > kMaxComponentTransform) Note(scan, kFoundComponentTransform);
    ReadCoding(scan);
  } else if (marker == kMarkerCOC) {
    Read(scan, (scan->numComponents <= kMaxOneByteIndex ? 1 : 2) + 1); /* Ccoc and Scoc. */
    ReadCoding(scan);
  } else if (marker >= kFirstExtensionMarker && marker <= kLastExtensionMarker) {
    Note(scan, kFoundFirstSegment + (int)(marker - kFirstExtensionMarker));
  }
}

/* Reads segments up to the marker `end`, and returns whether it came. */
static int ReadHeader(Scan* scan, uint32_t end) {
  for (;;) {
    const uint32_t marker = Read(scan, 2);
    if (scan->failed || marker < kFirstMarker || marker == kMarkerEOC) return 0;
    if (marker == end) return 1;
    if (marker >= kFirstBareMarker && marker <= kLastBareMarker) continue;
    const long start = ftell(scan->file);
    const uint32_t length = Read(scan, kSegmentLengthSize);
    if (start < 0 || length < kSegmentLengthSize) return 0;
    ReadSegment(scan, marker);
    SeekTo(scan, start + (long)length);
  }
}

/* From just behind the first SOT marker, each tile-part by its length, Psot, up to one whose length is not given. */
static void ReadTileParts(Scan* scan) {
  long start = ftell(scan->file) - kSegmentLengthSize;
  while (!scan->failed && start >= 0) {
    Read(scan, 4); /* Lsot and Isot. */
    const uint32_t length = Read(scan, 4);
    Read(scan, 2); /* TPsot and TNsot. */
    if (!ReadHeader(scan, kMarkerSOD) || length < kMinTilePartSize) return;
    if (length > (uint64_t)(LONG_MAX - start)) return; /* Psot has 32 bits, which a long may not hold. */
    start += (long)length;
    SeekTo(scan, start);
    if (Read(scan, 2) != kMarkerSOT) return;
  }
}

void NameUnsupportedTools(FILE* file, char text[kUnsupportedTextSize]) {
  Scan scan = {file, 0, 0, 0};
  const long position = ftell(file);
  text[0] = '\0';
  if (position < 0) return;
  SeekTo(&scan, 0);
  if (FindCodestream(&scan) && ReadHeader(&scan, kMarkerSOT)) ReadTileParts(&scan);
  clearerr(file);
  fseek(file, position, SEEK_SET);

  for (size_t i = 0; i < sizeof kNames / sizeof kNames[0]; ++i) {
    if ((scan.found >> i & 1) == 0) continue;
    if (text[0] != '\0') strcat(text, ", ");
    strcat(text, kNames[i]);
  }
}
