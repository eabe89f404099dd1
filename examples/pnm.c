/* Reads PGM and PPM files, in text or binary, into 16-bit samples, and writes them in binary.
   OpenPnm takes the header and leaves the file at the first sample. ReadPnmRows goes on from there
   without seeking, so rows come in file order. On the way out, the header must be written before
   the rows. */
#define _XOPEN_SOURCE 700 /* For getc_unlocked and putc_unlocked. */

#include "pnm.h"

#include <ctype.h>
#include <errno.h>
#include <limits.h>

#include "tool.h"

enum { kMaxSide = 32766 }; /* The library's limit. */

/* The cast widens the product before it can overflow an int: 32766 x 32766 x 3 is about 3.2
   billion. */
static size_t CountSamples(const Picture* picture) {
  return (size_t)picture->width * picture->height * picture->channels;
}

/* Shifts until nothing is left: 255 gives 8, 256 gives 9 and 1000 gives 10. Zero gives 1. */
int DepthOf(int maxval) {
  int depth = 1;
  while (maxval >> depth != 0) ++depth;
  return depth;
}

/* A comment reads as the line end that closes it. */
static int ReadCharacter(FILE* file) {
  int c = getc(file);
  if (c != '#') return c;
  while (c != '\n' && c != '\r' && c != EOF) c = getc(file);
  return c;
}

/* Reads a decimal number and the one blank behind it; -1 for anything else. */
static int ReadNumber(FILE* file) {
  int c = ReadCharacter(file);
  while (isspace(c)) c = ReadCharacter(file);
  if (!isdigit(c)) return -1;
  int number = 0;
  /* Stopping at INT_MAX / 10 keeps the next step from overflowing. If a digit is still waiting
     then, the test below turns the number down. */
  for (; isdigit(c) && number < INT_MAX / 10; c = ReadCharacter(file)) number = number * 10 + (c - '0');
  /* The character behind the number is consumed, so after the maxval the next byte is the first
     binary sample. The end of the file also counts, as the last text sample may have no line end. */
  return isspace(c) || c == EOF ? number : -1;
}

/* -1 at the end of the file. */
static int ReadBinarySample(FILE* file, int maxval) {
  /* Samples above 8 bits have their high byte first: 3 and 232 make 1000. */
  const int high = maxval > UINT8_MAX ? getc_unlocked(file) : 0;
  const int low = getc_unlocked(file);
  return high == EOF || low == EOF ? -1 : high << 8 | low;
}

static void RequireInput(int condition, FILE* file, const char* path, const char* complaint) {
  if (condition) return;
  /* A failed read is reported as such, before the complaint about the contents. */
  if (ferror(file)) CheckFile(path, errno);
  Fail("%s: %s", path, complaint);
}

PnmInput OpenPnm(const char* path) {
  FILE* file = OpenInput(path);
  const int kind = getc(file) == 'P' ? getc(file) : EOF;
  PnmInput input = {file, path, kind == '2' || kind == '3', {.channels = kind == '3' || kind == '6' ? 3 : 1}, 0};
  RequireInput(input.isText || kind == '5' || kind == '6', file, path, "not a PGM or PPM file");

  Picture* picture = &input.picture;
  picture->width = ReadNumber(file);
  picture->height = ReadNumber(file);
  picture->maxval = ReadNumber(file);
  /* ReadNumber's -1 fails the same tests as a zero. */
  RequireInput(picture->width > 0 && picture->height > 0 && picture->maxval > 0 && picture->maxval <= UINT16_MAX, file,
               path, "the header is damaged or incomplete");
  if (picture->width > kMaxSide || picture->height > kMaxSide) Fail("%s: a side is longer than %d", path, kMaxSide);
  return input;
}

void ReadPnmRows(PnmInput* input, Picture* rows, int count) {
  FILE* file = input->file;
  const int maxval = input->picture.maxval;
  /* The assignment below overwrites the whole struct, so the caller's block is kept aside to be
     resized. */
  uint16_t* samples = rows->samples;
  *rows = input->picture;
  rows->height = count;
  const size_t numSamples = CountSamples(rows);
  if (numSamples > SIZE_MAX / sizeof(uint16_t)) Fail("out of memory");
  rows->samples = Resize(samples, numSamples * sizeof(uint16_t));
  for (size_t i = 0; i < numSamples; ++i) {
    const int sample = input->isText ? ReadNumber(file) : ReadBinarySample(file, maxval);
    RequireInput(sample >= 0, file, input->path, "the samples end before the picture does");
    RequireInput(sample <= maxval, file, input->path, "a sample is larger than the header allows");
    rows->samples[i] = (uint16_t)sample;
  }
  input->rowsRead += count;
}

void ClosePnm(PnmInput* input) {
  fclose(input->file);
  input->file = NULL;
}

void WritePnmHeader(FILE* file, const char* path, const Picture* picture) {
  const char* kind = picture->channels == 3 ? "P6" : "P5";
  if (fprintf(file, "%s\n%d %d\n%d\n", kind, picture->width, picture->height, picture->maxval) < 0) {
    CheckFile(path, errno);
  }
}

void WritePnmRows(FILE* file, const char* path, const Picture* rows) {
  const size_t count = CountSamples(rows);
  for (size_t i = 0; i < count; ++i) {
    if (rows->maxval > UINT8_MAX) putc_unlocked(rows->samples[i] >> 8, file);
    putc_unlocked(rows->samples[i] & UINT8_MAX, file);
  }
  /* The stream's error flag stays set, so one check after the loop covers every byte. */
  if (ferror(file)) CheckFile(path, errno);
}
