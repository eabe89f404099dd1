/*
 * Fetches tiles of samples through the host's callbacks and hands them out one component at a
 * time. A component comes either from its own callback or out of an interleaved tile, which is
 * fetched once and cached, so that asking for all components of a tile in a row costs one fetch.
 * Asking for another tile drops the cached one. Buffers that are returned belong to the caller,
 * while the cached tile stays with this object until FreeCachedTileData.
 */
#include "samples/image_input.h"

#include "base/kernel.h"
#include "jp2k/result.h"
#include "samples/image_data.h"
#include "samples/packed_samples.h"

namespace {

// Differs from any tile number from 0 up, so an empty cache matches none of them.
constexpr int kNoTile = -1;

// One component of an interleaved tile.
struct InterleavedComponent {
  const uint8_t* tile;
  int index;
  int numComponents;
  int width;
  int height;
};

template <class Sample>
JP2K_INLINE void Gather(const Sample* from, int stride, int64_t count, Sample* JP2K_RESTRICT to) {
  for (int64_t i = 0; i < count; ++i) to[i] = from[i * stride];
}

// The common strides are spelled out because a known stride vectorises.
template <class Sample>
JP2K_INLINE void ExtractWholeBody(InterleavedComponent source, uint8_t* bytes) {
  // With three components and index 1, reading starts at sample 1 and goes on with 4, 7, 10.
  const Sample* from = reinterpret_cast<const Sample*>(source.tile) + source.index;
  auto* to = reinterpret_cast<Sample*>(bytes);
  // One run covers all rows, since samples of whole bytes leave no gap between rows.
  const int64_t count = int64_t{source.width} * source.height;
  switch (source.numComponents) {
    case 1: Gather(from, 1, count, to); break;
    case 3: Gather(from, 3, count, to); break;
    case 4: Gather(from, 4, count, to); break;
    default: Gather(from, source.numComponents, count, to);
  }
}

template <class Sample>
JP2K_KERNEL void ExtractWhole(InterleavedComponent source, uint8_t* bytes) noexcept {
  RunKernel<ExtractWholeBody<Sample>>(source, bytes);
}

// For depths other than 8 and 16, where a sample need not start on a byte. With 12 bits, three
// components and index 1, a row's first field starts at bit 12, and skipping two fields brings the
// next one at bit 48.
void ExtractPacked(const InterleavedComponent& source, int bits, uint8_t* to) {
  const int64_t rowBytes = PackedRowBytes(int64_t{source.width} * source.numComponents, bits);
  for (int y = 0; y < source.height; ++y) {
    PackedFieldReader fields(source.tile + y * rowBytes, source.index, bits);
    PackedFieldWriter samples(to);
    for (int x = 0; x < source.width; ++x) {
      samples.Put(fields.Next(), bits);
      // No skip follows the last sample, as it could carry the reader past the end of the row.
      if (x + 1 < source.width) fields.Skip(source.numComponents - 1);
    }
    to = samples.Finish();
  }
}

// A callback fails by returning no buffer or by setting the error. Either way the caller gets both.
JP2KBufID_I* Accept(JP2KBufID_I* delivered, int* error) {
  // Ownership is taken before the error is looked at, so a buffer that arrives together with an
  // error is freed on return.
  OwnedBuffer buffer(MarkAsHostBuffer(delivered));
  if (delivered == nullptr && *error == kJP2KOk) *error = kJP2KInvalidArgument;
  return *error == kJP2KOk ? buffer.release() : nullptr;
}

}  // namespace

// Keeps the pointers to procs and geometry, so both must outlive this object. A cached tile is
// forgotten here without being freed; on reuse, FreeCachedTileData has to come first.
int IJP2KImageInput::InitIJP2KImageInput(const JP2KImageDataProcs* procs, const IJP2KImageGeometry* geometry,
                                         int numInterleaved, int depth) {
  if (procs == nullptr || (procs->GetInterleavedTile == nullptr && procs->GetComponentTile == nullptr)) {
    return kJP2KInvalidArgument;
  }
  mProcs = procs;
  mCanObtainInterleaved = procs->GetInterleavedTile != nullptr;
  mGeometry = geometry;
  mNumInterleaved = numInterleaved;
  mDepth = depth;
  mCachedBuffer = nullptr;
  mCachedTile = kNoTile;
  return kJP2KOk;
}

JP2KBufID_I* IJP2KImageInput::GetImageData(int component, int tile, int* error) {
  *error = kJP2KOk;
  if (!IsInterleaved(component)) {
    const auto fetch = mProcs->GetComponentTile;
    return Accept(fetch != nullptr ? fetch(mProcs->clientData, component, tile, error) : nullptr, error);
  }
  if (tile != mCachedTile) {
    FreeCachedTileData();
    // mCachedTile is set only after a successful fetch. After a failure the cache is empty, and
    // the next request for this tile calls the host again.
    mCachedBuffer = GetImageData(tile, error);
    if (mCachedBuffer == nullptr) return nullptr;
    mCachedTile = tile;
  }
  return ExtractComponent(component);
}

JP2KBufID_I* IJP2KImageInput::GetImageData(int tile, int* error) const {
  *error = kJP2KOk;
  const auto fetch = CanObtainInterleavedData() ? mProcs->GetInterleavedTile : nullptr;
  return Accept(fetch != nullptr ? fetch(mProcs->clientData, tile, error) : nullptr, error);
}

void IJP2KImageInput::FreeCachedTileData() {
  JP2KFreeBuf(mCachedBuffer);
  mCachedBuffer = nullptr;
  mCachedTile = kNoTile;
}

JP2KBufID_I* IJP2KImageInput::ExtractComponent(int component) const {
  // The size comes from the geometry alone, so the cached tile must hold Height(box) rows of
  // Width(box) * mNumInterleaved samples.
  const JP2KRect box = mGeometry->TileBox(mCachedTile);
  const int size = IJP2KImageData::ComputeBufferSizeInBytes(Width(box), Height(box), mDepth);
  OwnedBuffer buffer(JP2KAllocBuf(size));
  const LockedBuffer<const uint8_t> tile(mCachedBuffer);
  const LockedBuffer<uint8_t> to(buffer.get());
  const InterleavedComponent source{tile.data(), component, mNumInterleaved, Width(box), Height(box)};
  switch (mDepth) {
    case 8: ExtractWhole<uint8_t>(source, to.data()); break;
    case 16: ExtractWhole<uint16_t>(source, to.data()); break;
    default: ExtractPacked(source, mDepth, to.data());
  }
  return buffer.release();
}
