/*
 * Manages what compression leaves of a tile-component: two buffers that Init takes over and Die
 * gives up, and the per-layer totals that exist only once layers are formed. `numLayerTotals` is 0
 * while there are none, and other methods rely on that. KeepEveryPass forms layers without cutting
 * any pass.
 */
#include "encoder/pcrd_info.h"

#include <algorithm>
#include <numeric>

#include "encoder/code_block_encoder.h"
#include "encoder/encoder_buffer.h"
#include "encoder/layer_formation.h"
#include "encoder/packet_body.h"
#include "encoder/pools.h"
#include "image/image.h"

void IJP2KPCRDInfo::Init(JP2KBufID_I* recordBuffer, int recordCount, int guardBitCount, JP2KBufID_I* dataBuffer,
                         int dataBytes, bool roi, JP2KROICodingMethod method, int shift, JP2KBlkAllocator* ownPool,
                         JP2KBlkAllocator* idPool) {
  records = recordBuffer;
  numRecords = recordCount;
  guardBits = guardBitCount;
  data = dataBuffer;
  dataLength = dataBytes;
  hasROI = roi;
  roiMethod = method;
  roiShift = shift;
  allocator = ownPool;
  bufferIdAllocator = idPool;
  // Totals of earlier buffers no longer apply. This reads the old pointers and their pool, so they
  // must be zeroed or valid before the first Init.
  FreeLayerTotals();
}

int IJP2KPCRDInfo::Die() {
  EncoderBuffer::Adopt(std::exchange(data, nullptr)).Die();
  FreeLayerTotals();
  EncoderBuffer::Adopt(std::exchange(records, nullptr)).Die();
  return kJP2KOk;
}

void IJP2KPCRDInfo::ResetLayerTotals(int layers, JP2KBlkAllocator* pool) {
  FreeLayerTotals();
  // Stored only after the old arrays are freed, since those go back to the pool they came from.
  layerAllocator = pool;
  layerLengths = NewZeroed<int>(layers, pool);
  layerValues = NewZeroed<double>(layers, pool);
  numLayerTotals = layers;
  std::fill_n(resolutionLengths, kResolutionTableSize, 0);
}

void IJP2KPCRDInfo::FreeLayerTotals() {
  Release(layerValues, layerAllocator);
  Release(layerLengths, layerAllocator);
  numLayerTotals = 0;
}

void IJP2KPCRDInfo::ForgetLayers() {
  // Must come before the totals are freed, which sets the count tested here to 0.
  if (numLayerTotals > 0) ReleaseLayerRecords(records, numRecords);
  FreeLayerTotals();
}

// ---- The tile-component's view of its result ----

void IJP2KTileComponent::FreePcrdBlks() {
  if (mPCRDBlks != nullptr) Destroy(mPCRDBlks, mParentImage->GetPCRDInfoAllocator());
}

int* IJP2KTileComponent::GetEpsilon() const { return mPCRDBlks != nullptr ? mPCRDBlks->exponents : nullptr; }

int* IJP2KTileComponent::GetMu() const { return mPCRDBlks != nullptr ? mPCRDBlks->mantissas : nullptr; }

int IJP2KTileComponent::GetRawDatalen() const { return mPCRDBlks != nullptr ? mPCRDBlks->dataLength : 0; }

int IJP2KTileComponent::GetApproxDataLen() const {
  if (mPCRDBlks == nullptr) return 0;
  // The options may name more layers than were formed. Before any are formed the count is 0, and
  // the sum runs over nothing.
  const int layers = std::clamp(mParentImage->GetEncodeOptions()->layers, 0, mPCRDBlks->numLayerTotals);
  return std::accumulate(mPCRDBlks->layerLengths, mPCRDBlks->layerLengths + layers, 0);
}

void IJP2KTileComponent::KeepEveryPass(int layers) {
  IJP2KPCRDInfo& result = *mPCRDBlks;
  const int64_t recordBytes = int64_t{sizeof(CodeBlkLayerInfo)} * layers * result.numRecords;
  JP2KBlkAllocator* recordPool =
      MakePoolOnce(mParentImage->mRateCtlAllocator, recordBytes * mParentImage->mNumTileComps);
  JP2KBlkAllocator* totalsPool =
      MakePoolOnce(mParentImage->mPktHdrAllocator, int64_t{mParentImage->mNumTileComps} * layers);
  if (JP2KEncOpt* own = GetEncOpt()) own->layers = layers;

  const LockedBuffer<__codeblkencinfo__> records(result.records);
  result.FreeLayerTotals();
  SetCodeBlkInfo_Lossless(records.data(), result.numRecords, layers, recordPool);
  // The totals need their new size before the lengths are written into them below.
  result.ResetLayerTotals(layers, totalsPool);
  FindLayeredBitStreamLength(records.data(), result.numRecords, layers, result.layerLengths, /*whole=*/true);
}
