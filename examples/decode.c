/* jp2k-decode: a JP2/JPX file or a codestream to PGM or PPM. */
#include <errno.h>
#include <limits.h>
#include <stdlib.h>

#include "colors.h"
#include "host.h"
#include "info.h"
#include "pnm.h"
#include "tool.h"
#include "unsupported.h"

const char kToolName[] = "jp2k-decode";
const char kToolUsage[] =
    "usage: jp2k-decode [options] INPUT OUTPUT\n"
    "       jp2k-decode --info INPUT\n"
    "Decodes a JP2 or JPX file, or a codestream, to PGM if it is grey and to PPM if it has colours.\n"
    "\n"
    "  --level N         a lower resolution: 0 is the smallest, and --info lists them all\n"
    "  --region X,Y,W,H  only this rectangle, given in pixels at full size\n"
    "  --budget BYTES    decode in strips that need about this much memory, such as 16M\n"
    "  --info            print the metadata\n"
    "  --help, --version\n"
    "\n"
    "Palettes and sYCC become RGB. ICC profiles are not applied, and opacity and other extra channels are left out.\n"
    "A file whose coded data is cut short gives the picture that its bytes hold.\n";

/* kFullSize lies outside the range from 0 to kMaxLevel that --level accepts, so it cannot be
   confused with a given level. */
enum { kNoLimit = INT_MAX, kMaxLevel = 32, kFullSize = -1 };

typedef struct Request {
  const char* input;
  const char* output; /* NULL with --info alone. */
  const char* info;
  int level;
  JP2KRect region; /* From the image's corner. It may reach beyond the image. */
  int budget;      /* 0 to decode whole tiles. */
} Request;

/* What the steps of decoding share. `main` fills in the request, the input and the image;
   WritePicture sets the rest before the first tile or strip is decoded. */
typedef struct Decoder {
  const Request* request;
  HostStream input;
  FILE* output;
  IJP2KImage* image;
  Colors* colors;
  int codedLevel; /* The level that the library decodes: the wanted one, or else a higher one that is thinned out. */
  int thinning;   /* How many levels higher it is. */
  JP2KRect area;  /* What is written, on the canvas at the wanted level. */
  Picture band;   /* The rows that the current row of tiles or strips covers. */
} Decoder;

static JP2KRect ParseRegion(const char* text) {
  int n[4];
  /* The last two tests keep the sums below from overflowing. The result has exclusive right and
     bottom edges: 100,50,640,480 becomes 100,50 to 740,530. */
  if (ParseList(text, ',', n, 4) != 4 || n[2] == 0 || n[3] == 0 || n[2] > INT_MAX - n[0] || n[3] > INT_MAX - n[1]) {
    Fail("--region needs a left edge, a top edge, a width and a height, such as 100,50,640,480");
  }
  return (JP2KRect){n[0], n[1], n[0] + n[2], n[1] + n[3]};
}

static Request ParseRequest(char** argv) {
  Request request = {.level = kFullSize, .region = {0, 0, INT_MAX, INT_MAX}};
  const char* level = NULL;
  const char* region = NULL;
  const char* budget = NULL;
  const Option options[] = {{"--level", &level, 1},
                            {"--region", &region, 1},
                            {"--budget", &budget, 1},
                            {"--info", &request.info, 0},
                            {NULL, NULL, 0}};
  ParseArguments(argv, options, &request.input, &request.output);
  if (request.input == NULL || (request.output == NULL && request.info == NULL)) {
    Fail("an input and an output file are needed (try --help)");
  }
  if (level != NULL) request.level = ParseNumber("--level", level, 0, kMaxLevel);
  if (region != NULL) {
    request.region = ParseRegion(region);
    /* A region is decoded in strips even without --budget, because DecodeTiles knows nothing of
       regions. A given budget replaces this value, so it has to be read afterwards. */
    request.budget = kNoLimit;
  }
  if (budget != NULL) request.budget = ParseBytes("--budget", budget);
  return request;
}

/* To the library a failed read is the end of the data, so the stream is asked even after a success. */
static void Check(const Decoder* decoder, int result) {
  CheckFile(decoder->request->input, decoder->input.error);
  if (result == kJP2KOk) return;
  /* Stays empty unless the result is kJP2KNotSupported, and then the message ends without a colon. */
  char tools[kUnsupportedTextSize] = "";
  if (result == kJP2KNotSupported) NameUnsupportedTools(decoder->input.file, tools);
  Fail("%s: %s%s%s", decoder->request->input, HostResultText(result), tools[0] != '\0' ? ": " : "", tools);
}

static int Min(int a, int b) { return a < b ? a : b; }
static int IsEmpty(JP2KRect rect) { return rect.x1 <= rect.x0 || rect.y1 <= rect.y0; }
/* A coordinate as it is some levels higher. */
static int ScaleUp(int coordinate, int levels) { return (int)((int64_t)coordinate << levels); }

static JP2KRect ScaleDown(const Decoder* decoder, JP2KRect rect, int levels) {
  return JP2KImageGeometryMapRectToLowerRes(JP2KImageGetGeometryParams(decoder->image), &rect, levels, 0);
}

static JP2KGeometryInitRec CanvasOf(const Decoder* decoder) {
  JP2KGeometryInitRec siz;
  JP2KImageGeometryGetParams(&siz, JP2KImageGetGeometryParams(decoder->image));
  return siz;
}

/* ---- From decoded planes to rows of the output ---- */

/* Copies what falls into `part` from a plane that covers `coded`. */
static void CopyChannel(Decoder* decoder, int channel, const IJP2KImageData* plane, JP2KRect coded, JP2KRect part) {
  const Picture* band = &decoder->band;
  const uint16_t* sampleOf = decoder->colors->channels[channel].sampleOf;
  JP2KBufID_I* buffer = JP2KImageDataGetImageBuffer(plane);
  /* A component without a plane is reported as a bad header. Check does not return for such a
     result, so the buffer below is not NULL. */
  if (buffer == NULL) Check(decoder, kJP2KBadHeader);

  const uint16_t* words = gHostMemory.LockBuf(buffer);
  for (int y = part.y0; y < part.y1; ++y) {
    /* The wanted row is scaled up to the coded level and then counted from the top of the plane.
       With a thinning of 1 and a plane that starts at row 256, output row 130 comes from row 260,
       the fifth of the plane. */
    const uint16_t* from = words + (size_t)(ScaleUp(y, decoder->thinning) - coded.y0) * JP2KImageDataGetWidth(plane);
    /* Rows count from the top of this part, but columns from the left edge of the whole area: the
       band is as wide as the output and only as high as one row of tiles. */
    uint16_t* to = band->samples + (size_t)(y - part.y0) * band->width * band->channels + channel;
    for (int x = part.x0; x < part.x1; ++x) {
      /* Thinning picks single samples and does not average, so palette indices stay intact. The
         table then turns the word into the output's sample. */
      to[(x - decoder->area.x0) * band->channels] = sampleOf[from[ScaleUp(x, decoder->thinning) - coded.x0]];
    }
  }
  gHostMemory.UnLockBuf(buffer);
}

static IJP2KImageData* PlaneOf(const Decoder* decoder, int tile, int component) {
  return JP2KTileComponentGetOutputImage(JP2KImageGetTileComponent(decoder->image, tile, component));
}

/* Takes the planes that have just been decoded. Tiles and strips both come in rows, each from left to right. */
static void TakePlanes(Decoder* decoder, int tile, JP2KRect coded) {
  Picture* band = &decoder->band;
  const JP2KRect part = ScaleDown(decoder, coded, decoder->thinning);
  /* Thinning can leave nothing of a narrow tile. If that is the last of its row, the one before it
     already ends at the right edge of the area and has written the band. */
  if (!IsEmpty(part)) {
    band->height = part.y1 - part.y0;
    /* All tiles of a row have the same height, so the size does not change before the row is
       written, and the samples already copied from the tiles to the left are kept. */
    band->samples = Resize(band->samples, sizeof(uint16_t) * band->width * band->height * band->channels);
    for (int i = 0; i < band->channels; ++i) {
      CopyChannel(decoder, i, PlaneOf(decoder, tile, decoder->colors->channels[i].component), coded, part);
    }
    /* The part that reaches the right edge completes the band. This relies on the order from left
       to right, and on both edges having been scaled down by the same function. */
    if (part.x1 == decoder->area.x1) WritePnmRows(decoder->output, decoder->request->output, band);
  }
  /* Otherwise every tile would keep its planes until the image is destroyed. */
  for (int c = 0; c < JP2KImageGetNumComponents(decoder->image); ++c) {
    /* Comes after all channels are copied, since several of them may read the same component
       through a palette. Components that no channel uses are freed too. */
    JP2KImageDataFreeImageBuffer(PlaneOf(decoder, tile, c));
  }
}

/* ---- Decoding ---- */

static void DecodeTiles(Decoder* decoder) {
  IJP2KImage* image = decoder->image;
  const IJP2KImageGeometry* geometry = JP2KImageGetGeometryParams(image);
  for (int tile = 0; tile < JP2KImageGetNumTiles(image); ++tile) {
    JP2KRect box;
    JP2KImageGeometryGetTileResolutionBoundingBox(geometry, JP2KImageGeometryGetXIndex(geometry, tile),
                                                  JP2KImageGeometryGetYIndex(geometry, tile), decoder->codedLevel,
                                                  JP2KImageGetMaxRes(image), &box.x0, &box.x1, &box.y0, &box.y1);
    /* At a low level a small tile may have no samples left, and then there is nothing to decode or
       copy. */
    if (IsEmpty(box)) continue;
    /* The planes stay with the tile's components, where TakePlanes fetches them. */
    Check(decoder, JP2KImageDecodeTilePlanar(image, tile, decoder->codedLevel, kWordBits, kMaxWord, 0));
    TakePlanes(decoder, tile, box);
  }
}

/* A strip's planes are looked up under the tile that holds its top left corner. The corner is
   scaled up to full size and divided by the tile size, counted from the origin of the tile grid.
   One level down, with tiles of 256 and no offset, a strip that starts at row 128 lies at row 256,
   in the second row of tiles. */
static int TileOfStrip(const Decoder* decoder, JP2KRect strip) {
  const JP2KGeometryInitRec siz = CanvasOf(decoder);
  const int levelsDown = JP2KImageGetMaxRes(decoder->image) - decoder->codedLevel;
  return JP2KImageGeometryGetTileNum(JP2KImageGetGeometryParams(decoder->image),
                                     (ScaleUp(strip.x0, levelsDown) - siz.XTOsiz) / siz.XTsiz,
                                     (ScaleUp(strip.y0, levelsDown) - siz.YTOsiz) / siz.YTsiz);
}

/* Whether the library offers a strip within `budget`; a failed estimate ends the tool. Each estimate starts the region
 * anew. */
static int OffersStrip(const Decoder* decoder, int budget) {
  const Request* request = decoder->request;
  if (JP2KImageEstimateSizeofRegionToDecode(decoder->image, decoder->codedLevel, budget, request->region).width != 0) {
    return 1;
  }
  /* A width of 0 can mean a refusal or an error. Check returns only if no error is recorded, so 0
     stands for a budget that is too small. */
  Check(decoder, JP2KImageGetErrorDetails(decoder->image).code);
  return 0;
}

/* Fails, naming the smallest budget that works. Any larger budget works too, so a bisection above the refused one finds
 * it. */
static void FailForBudget(const Decoder* decoder) {
  const Request* request = decoder->request;
  int refused = request->budget;
  int smallest = kNoLimit;
  if (!OffersStrip(decoder, smallest)) Fail("%s: no budget below 2048M is enough for this image", request->input);
  /* Throughout the loop `refused` is a budget that was turned down and `smallest` one that was
     accepted. They end up next to each other after at most 31 halvings. */
  while (smallest - refused > 1) {
    /* Adding half the distance cannot overflow, as the sum of the two budgets could. */
    const int middle = refused + (smallest - refused) / 2;
    if (OffersStrip(decoder, middle)) {
      smallest = middle;
    } else {
      refused = middle;
    }
  }
  Fail("%s: a budget of %d bytes is too small for this image, which needs at least %d", request->input, request->budget,
       smallest);
}

static void DecodeStrips(Decoder* decoder) {
  IJP2KImage* image = decoder->image;
  const Request* request = decoder->request;
  /* Besides testing the budget, this sets up the region that the loop decodes, so it has to come
     first. */
  if (!OffersStrip(decoder, request->budget)) FailForBudget(decoder);
  while (!JP2KImageCompletedDecoding(image)) {
    JP2KRect strip;
    /* No image data is passed, so the planes are left with the tile components, as in DecodeTiles. */
    Check(decoder, JP2KImageDecodeImageRegion(image, decoder->codedLevel, kWordBits, kMaxWord, 0, NULL, &strip));
    if (!IsEmpty(strip)) TakePlanes(decoder, TileOfStrip(decoder, strip), strip);
  }
}

static void ChooseLevelAndArea(Decoder* decoder) {
  const Request* request = decoder->request;
  const int levels = JP2KImageGetMaxRes(decoder->image);
  const int level = request->level == kFullSize ? levels : request->level;
  if (level > levels) Fail("%s: there is no level %d, only 0 to %d", request->input, level, levels);
  /* A lower level holds averages, and an average of palette indices means nothing. */
  decoder->codedLevel = JP2KImagePalettePresent(decoder->image) ? levels : level;
  /* For a palette image with 5 levels and --level 3, level 5 is decoded and the thinning is 2,
     which keeps every fourth sample in both directions. */
  decoder->thinning = decoder->codedLevel - level;

  const JP2KGeometryInitRec siz = CanvasOf(decoder);
  const int width = siz.Xsiz - siz.XOsiz;
  const int height = siz.Ysiz - siz.YOsiz;
  const JP2KRect* region = &request->region;
  /* The region is cut to the image before the offset is added, because an edge of INT_MAX would
     overflow otherwise. In an image 640 wide at offset 10, the default region becomes 10 to 650. A
     region that starts beyond the image gets two equal edges and is found empty. */
  const JP2KRect onCanvas = {siz.XOsiz + Min(region->x0, width), siz.YOsiz + Min(region->y0, height),
                             siz.XOsiz + Min(region->x1, width), siz.YOsiz + Min(region->y1, height)};
  if (IsEmpty(onCanvas)) Fail("%s: the region lies outside the image of %d x %d", request->input, width, height);
  /* Goes from full size down to the wanted level, whatever level is decoded, so the thinning plays
     no part here. */
  decoder->area = ScaleDown(decoder, onCanvas, levels - level);
  if (IsEmpty(decoder->area)) Fail("%s: no pixel is left at level %d", request->input, level);
}

static void WarnOfUnconvertedColors(const Decoder* decoder) {
  const unsigned int space = ColorSpaceOf(decoder->image);
  /* 0 means that the file names no enumerated space, so there is no number to warn about. */
  if (space == 0 || space == kJP2KSpaceSRGB || space == kJP2KSpaceGreyscale || space == kJP2KSpaceSYCC) return;
  fprintf(stderr, "%s: warning: the samples of colour space %u were written without conversion\n", kToolName, space);
}

static void WritePicture(Decoder* decoder) {
  const Request* request = decoder->request;
  /* Three tables of 65,536 words of 16 bits take about 384 KiB, which is much for a stack. */
  Colors* colors = decoder->colors = Resize(NULL, sizeof(Colors));
  const char* complaint = PlanColors(decoder->image, colors);
  if (complaint != NULL) Fail("%s: %s", request->input, complaint);
  ChooseLevelAndArea(decoder);

  const JP2KRect area = decoder->area;
  /* The height is that of the whole picture only for the header. TakePlanes then sets it to the
     height of each row of tiles or strips. */
  decoder->band = (Picture){area.x1 - area.x0, area.y1 - area.y0, colors->numChannels, colors->maxval, NULL};
  /* Begun only after the colours, the level and the region have been accepted, so a request
     refused above does not get as far as the output. */
  decoder->output = BeginOutput(request->output, request->input);
  WritePnmHeader(decoder->output, request->output, &decoder->band);
  /* Not 0 if either --budget or --region was given. */
  if (request->budget != 0) {
    DecodeStrips(decoder);
  } else {
    DecodeTiles(decoder);
  }
  FinishOutput(decoder->output, request->output);
  WarnOfUnconvertedColors(decoder);
  free(decoder->band.samples);
  free(colors);
}

int main(int argc, char** argv) {
  (void)argc;
  const Request request = ParseRequest(argv);
  Decoder decoder = {.request = &request, .input = HostStreamOver(OpenSeekableInput(request.input))};

  JP2KLibInitEx(&gHostMemory);
  JP2KDecOpt* options = JP2KDecOptCreate();
  decoder.image = JP2KImageCreate();
  /* Either object may be missing, and the defaults are set only if both exist. The input is
     already in place because Check looks at its error first. */
  Check(&decoder, options != NULL && decoder.image != NULL ? JP2KDecOptInitToDefaults(options) : kJP2KOutOfMemory);
  Check(&decoder, JP2KImageInitDecoderEx(decoder.image, &decoder.input, &gHostStreams, options, NULL));

  if (request.info != NULL) {
    char tools[kUnsupportedTextSize];
    NameUnsupportedTools(decoder.input.file, tools);
    PrintInfo(decoder.image, tools);
  }
  /* Printed metadata may still sit in the buffer, so a full disk or a closed pipe might show only
     here. */
  if (fflush(stdout) != 0) CheckFile("standard output", errno);
  if (request.output != NULL) WritePicture(&decoder);

  /* The image goes first, since it was set up with the options and the input stream; the library
     is shut down once both objects are gone. */
  JP2KImageDestroy(decoder.image);
  JP2KDecOptDestroy(options);
  JP2KLibShutDown();
  fclose(decoder.input.file);
  return EXIT_SUCCESS;
}
