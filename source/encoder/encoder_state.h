// Where an encoder stands in its sequence of calls, and which of the host's options that has settled.
#pragma once

#include "jp2k/options.h"

struct IJP2KImage;

enum class EncoderStage {
  kInitialised,
  kCompressing,  // Compression has begun, and nothing has been written.
  kTileByTile,   // The headers have been written, and each tile is written as it is compressed.
  kWritten,      // The whole image has been written at once, or that has failed.
  kFailed,       // Compressing the whole image, or writing tile by tile, has stopped halfway.
};

struct EncoderState {
  EncoderStage stage;
  int tilesHeld;       // Tiles that have been compressed and still have their results.
  int tilesWritten;    // Tile by tile, in index order.
  JP2KEncOpt settled;  // The options when the stage was entered: a shallow copy, only ever compared.
};

void EnterStage(IJP2KImage& image, EncoderStage stage);
// Throws kJP2KInvalidArgument for a call that is not due.
void RequireInOrder(bool isDue, int line);

// Ends the run of progress, if each call has its own.
void EndPerCallProgress(IJP2KImage& image);

// Leaves the encoder failed, and without its sample planes, on every way out of its scope before Done.
class UnfinishedWork {
 public:
  explicit UnfinishedWork(IJP2KImage& image) : mImage(image) {}
  UnfinishedWork(const UnfinishedWork&) = delete;
  UnfinishedWork& operator=(const UnfinishedWork&) = delete;
  ~UnfinishedWork();

  void Done() { mDone = true; }

 private:
  IJP2KImage& mImage;
  bool mDone = false;
};
