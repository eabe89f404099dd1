// An operation of region decoding that the library itself never calls.
#include "decoder/tile.h"
#include "image/image.h"

void IJP2KImage::ResetFirstBandDecodedFlag() {
  for (int tile = 0; tile < mNumTiles; ++tile) mTiles[tile].ResetFirstBandDecodedFlag();
}
