/* jp2k-encode: PGM or PPM to JP2. */
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "host.h"
#include "pnm.h"
#include "tool.h"

const char kToolName[] = "jp2k-encode";
const char kToolUsage[] =
    "usage: jp2k-encode [options] INPUT OUTPUT\n"
    "Encodes a PGM or PPM file of up to 16 bits as JP2: losslessly, unless --size or --psnr is given.\n"
    "\n"
    "  --size BYTES    aim at a file of this size, such as 50000, 200k or 2M\n"
    "  --psnr DB       aim at this peak signal-to-noise ratio, such as 40\n"
    "  --tile W[xH]    cut the picture into tiles of this size\n"
    "  --help, --version\n";

enum { kFullQuality = 100, kCodestreamBoxHeader = 8 };

typedef struct Request {
  const char* input;
  const char* output;
  int size; /* 0 if not given, like the rest. */
  double psnr;
  JP2KImageDims tile;
} Request;

static double ParseDecibels(const char* text) {
  char* end;
  const double decibels = strtod(text, &end);
  if (*end != '\0' || !(decibels >= 1 && decibels <= 150)) Fail("--psnr needs a number of decibels from 1 to 150");
  return decibels;
}

static JP2KImageDims ParseTileSize(const char* text) {
  int sides[2];
  const int count = ParseList(text, 'x', sides, 2);
  if (count == 0 || sides[0] == 0 || sides[count - 1] == 0) Fail("--tile needs a size such as 512 or 1024x256");
  return (JP2KImageDims){sides[0], sides[count - 1]};
}

static Request ParseRequest(char** argv) {
  const char* size = NULL;
  const char* psnr = NULL;
  const char* tile = NULL;
  const Option options[] = {{"--size", &size, 1}, {"--psnr", &psnr, 1}, {"--tile", &tile, 1}, {NULL, NULL, 0}};
  Request request = {0};
  ParseArguments(argv, options, &request.input, &request.output);
  if (request.output == NULL) Fail("an input and an output file are needed (try --help)");
  if (size != NULL && psnr != NULL) Fail("--size and --psnr exclude each other");
  if (size != NULL) request.size = ParseBytes("--size", size);
  if (psnr != NULL) request.psnr = ParseDecibels(psnr);
  if (tile != NULL) request.tile = ParseTileSize(tile);
  return request;
}

/* ---- Samples, which the library asks for tile by tile ---- */

/* The library asks for each tile once, in index order: row by row, and each row from left to right. So the file is read
 * forward a row of tiles at a time, which a pipe allows, and the memory goes with the row, not the picture. */
typedef struct Source {
  PnmInput input;
  Picture band; /* The rows of the current row of tiles. */
  int bandTop;  /* The first of them, or -1 before any. */
  const IJP2KImageGeometry* geometry;
} Source;

static const Picture* RowsOfTile(Source* source, JP2KRect box) {
  if (box.y0 == source->bandTop) return &source->band;
  /* A read forward cannot go back to an earlier row, nor should it skip one. */
  if (box.y0 != source->input.rowsRead) Fail("%s: the library asked for the tiles out of order", source->input.path);
  ReadPnmRows(&source->input, &source->band, box.y1 - box.y0);
  source->bandTop = box.y0;
  return &source->band;
}

/* The library takes 16 bits as native words, and any other depth packed from the most significant bit down. */
static void PackRow(const uint16_t* samples, size_t count, int depth, unsigned char* row) {
  if (depth == 16) {
    memcpy(row, samples, count * sizeof *samples);
    return;
  }
  uint32_t pending = 0;
  int numPending = 0;
  for (size_t i = 0; i < count; ++i) {
    pending = pending << depth | samples[i];
    for (numPending += depth; numPending >= 8; numPending -= 8) *row++ = (unsigned char)(pending >> (numPending - 8));
  }
  if (numPending > 0) *row = (unsigned char)(pending << (8 - numPending));
}

static JP2KBufID_I* GetInterleavedTile(void* clientData, int tile, int* error) {
  Source* source = clientData;
  JP2KRect box;
  JP2KImageGeometryGetTileBoundingBox(source->geometry, JP2KImageGeometryGetXIndex(source->geometry, tile),
                                      JP2KImageGeometryGetYIndex(source->geometry, tile), &box.x0, &box.x1, &box.y0,
                                      &box.y1);
  const Picture* band = RowsOfTile(source, box);
  const int depth = DepthOf(band->maxval);
  const size_t rowSamples = (size_t)(box.x1 - box.x0) * band->channels;
  const size_t rowBytes = (rowSamples * depth + 7) / 8;
  const uint64_t size = (uint64_t)rowBytes * (box.y1 - box.y0);

  JP2KBufID_I* buffer = size <= INT32_MAX ? gHostMemory.AllocBuf((unsigned int)size) : NULL;
  if (buffer == NULL) {
    *error = kJP2KOutOfMemory;
    return NULL;
  }
  unsigned char* row = gHostMemory.LockBuf(buffer);
  for (int y = 0; y < band->height; ++y, row += rowBytes) {
    PackRow(band->samples + ((size_t)y * band->width + box.x0) * band->channels, rowSamples, depth, row);
  }
  gHostMemory.UnLockBuf(buffer);
  return buffer; /* The library frees it. */
}

/* ---- Progress ---- */

static void DrawProgress(int count, int total) {
  static const char kBar[] = "########################################";
  const int width = sizeof kBar - 1;
  const double done = count < total ? (double)count / total : 1;
  fprintf(stderr, "\r[%-*.*s] %3.0f%%", width, (int)(done * width), kBar, done * 100);
}

static void EraseProgress(void) {
  if (IsTerminal(stderr)) fputs("\r\033[K", stderr);
}

/* ---- Encoding ---- */

static int SideOfTile(int wanted, int side) { return wanted != 0 && wanted < side ? wanted : side; }

static int ChooseOptions(JP2KEncOpt* options, const Request* request, const Picture* picture) {
  const int depth = DepthOf(picture->maxval);
  const int result = JP2KEncOptInitToDefaults(
      options, picture->width, picture->height, SideOfTile(request->tile.width, picture->width),
      SideOfTile(request->tile.height, picture->height), picture->channels, depth);
  options->componentTransform = picture->channels == 3;
  options->quality = kFullQuality;
  if (request->size != 0) {
    options->rateMode = kJP2KRateTargetSize;
    options->targetSize = request->size;
  } else if (request->psnr != 0) {
    options->rateMode = kJP2KRatePSNR;
    /* The library's peak is the largest value of the depth. */
    options->targetPSNR = (float)(request->psnr + 20 * log10(((1 << depth) - 1.0) / picture->maxval));
  } else {
    options->rateMode = kJP2KRateNone;
    options->irreversible = 0;
  }
  return result;
}

/* The options only borrow metadata, so the box is static. */
static void RecordMaxval(JP2KEncOpt* options, int maxval) {
  static char text[sizeof MAXVAL_XML + sizeof "65535"];
  static JP2KXML box = {0, (uint8_t*)text};
  if (maxval == (1 << DepthOf(maxval)) - 1) return;
  box.length = (uint32_t)snprintf(text, sizeof text, MAXVAL_XML, maxval);
  options->hasXML = 1;
  options->numXMLBoxes = 1;
  options->xmlBoxes = &box;
}

static int IsTiled(const Request* request, const Picture* picture) {
  return SideOfTile(request->tile.width, picture->width) < picture->width ||
         SideOfTile(request->tile.height, picture->height) < picture->height;
}

/* Lossless over several tiles, each tile is written as soon as it is coded, and the library holds the coded data of one
 * tile instead of all. Rate control must see every tile before it writes. A single tile gains nothing, and the whole
 * road also records the length of the codestream box, which the other leaves at 0: "up to the end of the file". */
static int WritesTileByTile(const Request* request, const Picture* picture) {
  const int isLossless = request->size == 0 && request->psnr == 0;
  return isLossless && IsTiled(request, picture);
}

/* The library reports no progress on this road, so the tool counts the tiles itself. */
static int CompressAndWriteTiles(IJP2KImage* image) {
  int result = JP2KImageWriteJPXHeaders(image, NULL);
  const int numTiles = JP2KImageGetNumTiles(image);
  for (int tile = 0; tile < numTiles && result == kJP2KOk; ++tile) {
    unsigned int length;
    result = JP2KImageCompressAndWriteTile(image, tile, &length);
    if (IsTerminal(stderr)) DrawProgress(tile + 1, numTiles);
  }
  return result;
}

static void RefuseSize(const Request* request, const Picture* picture, int leastSize) {
  EraseProgress();
  Fail("--size is too small: %s needs about %d bytes at least",
       IsTiled(request, picture) ? "in these tiles the picture" : "this picture", leastSize);
}

static int CompressAndWriteWhole(IJP2KImage* image, const Request* request, const Picture* picture) {
  int result = JP2KImageCompressImage(image);
  if (result != kJP2KOk) return result;
  const int leastSize = request->size != 0 ? JP2KImageGetMinCodeStreamLength(image) : 0;
  if (request->size < leastSize) RefuseSize(request, picture, leastSize);
  int length;
  float psnr;
  result = JP2KImageEncodeImage(image, kFullQuality, &length, &psnr);
  /* The library's bound leaves out the packet headers and the tile-parts, and where a target lies below its smallest
   * file it writes that file. A search that can reach the target ends within about 1 % of it. The length counts the
   * header of the codestream box twice. */
  const int written = length - kCodestreamBoxHeader;
  if (result == kJP2KOk && request->size != 0 && (long long)written - request->size > request->size / 50) {
    RefuseSize(request, picture, written);
  }
  return result;
}

static int Encode(const Request* request, Source* source, HostStream* output, HostStream* temporary) {
  const Picture* picture = &source->input.picture;
  const int tileByTile = WritesTileByTile(request, picture);
  JP2KEncOpt* options = JP2KEncOptCreate();
  IJP2KImage* image = JP2KImageCreate();
  JP2KImageDataProcs samples = {source, GetInterleavedTile, NULL};
  JP2KProgressProcs progress = {NULL, NULL, NULL, DrawProgress};
  JP2KClientProcs client = {IsTerminal(stderr) && !tileByTile ? &progress : NULL, &samples};

  int result = options != NULL && image != NULL ? ChooseOptions(options, request, picture) : kJP2KOutOfMemory;
  if (result == kJP2KOk) {
    RecordMaxval(options, picture->maxval);
    source->geometry = JP2KEncOptGetGeomParams(options);
    result = JP2KImageInitEncoderEx(image, options, output, temporary, &gHostStreams, &client);
  }
  if (result == kJP2KOk)
    result = tileByTile ? CompressAndWriteTiles(image) : CompressAndWriteWhole(image, request, picture);
  EraseProgress();

  JP2KImageDestroy(image);
  JP2KEncOptDestroy(options);
  return result;
}

int main(int argc, char** argv) {
  (void)argc;
  const Request request = ParseRequest(argv);
  Source source = {.input = OpenPnm(request.input), .bandTop = -1};
  HostStream output = HostStreamOver(BeginOutput(request.output, request.input));
  /* Under rate control, coded data that the library's 12 MiB of buffers cannot hold goes into this file; without the
   * file, or without rate control, all of it stays in memory. */
  HostStream temporary = HostStreamOver(tmpfile());

  JP2KLibInitEx(&gHostMemory);
  const int result = Encode(&request, &source, &output, temporary.file != NULL ? &temporary : NULL);
  JP2KLibShutDown();

  CheckFile(request.output, output.error);
  CheckFile("temporary file", temporary.error);
  if (result != kJP2KOk) Fail("%s: %s", request.input, HostResultText(result));
  FinishOutput(output.file, request.output);
  if (temporary.file != NULL) fclose(temporary.file);
  ClosePnm(&source.input);
  free(source.band.samples);
  return EXIT_SUCCESS;
}
