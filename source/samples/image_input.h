// The encoder's source of samples: one component of one tile at a time, from whichever callback the host has.
#pragma once

#include "buffers/buffer.h"
#include "geometry/image_geometry.h"
#include "jp2k/callbacks.h"

class IJP2KImageInput {
 public:
  // Interleaved tiles hold `numInterleaved` components of `depth` bits. Returns 0, or kJP2KInvalidArgument if there is
  // no callback.
  int InitIJP2KImageInput(const JP2KImageDataProcs* procs, const IJP2KImageGeometry* geometry, int numInterleaved,
                          int depth);
  void Die() { FreeCachedTileData(); }

  // Whether the host had an interleaved-tile callback when the input was set up.
  bool CanObtainInterleavedData() const { return mCanObtainInterleaved; }
  // Whether a component is taken out of the interleaved tile, and so has its depth and the size of the tile's canvas
  // box.
  bool IsInterleaved(int component) const { return CanObtainInterleavedData() && component < mNumInterleaved; }

  // Both return a tagged buffer that the caller owns, and clear *error. Or they return null with a code in *error: the
  // host's, else kJP2KInvalidArgument. An interleaved tile is kept for its other components.
  JP2KBufID_I* GetImageData(int component, int tile, int* error);
  JP2KBufID_I* GetImageData(int tile, int* error) const;
  void FreeCachedTileData();

 private:
  JP2KBufID_I* ExtractComponent(int component) const;

  const JP2KImageDataProcs* mProcs;
  bool mCanObtainInterleaved;
  const IJP2KImageGeometry* mGeometry;
  int mNumInterleaved;
  JP2KBufID_I* mCachedBuffer;
  int mCachedTile;
  int mDepth;
};
