// A tile-component's packets, and the store that holds their headers.
#include <algorithm>

#include "base/memory.h"
#include "encoder/code_block_encoder.h"
#include "encoder/packet_body.h"
#include "encoder/packet_header.h"
#include "encoder/pcrd_info.h"
#include "encoder/written_components.h"
#include "image/image.h"

// The headers of one tile-component, by resolution and then by layer. The struct and its arrays
// come zeroed from one pool, so a null header means that none has been made, and its length of 0
// adds nothing to a sum.
struct PacketHeaderStore {
  struct Resolution {
    int* lengths;  // Both by layer.
    unsigned char** headers;
  };

  // Inclusive: `resolutions` has one entry more than this number.
  int topResolution;
  Resolution* resolutions;
  int layers;
};

namespace {

// Whether rate control leaves the code-blocks alone, which then need not have pass lengths.
bool IsWrittenWhole(const IJP2KTileComponent& tileComponent) {
  // The same answer reaches the headers, through `buildHull`, and the length and content of the
  // bodies, so that they agree on what a layer holds.
  const JP2KEncOpt& options = *tileComponent.GetParentImagePtr()->mEncOpt;
  return options.rateMode == kJP2KRateNone ||
         !IsColorChannel(options, tileComponent.GetTileGeometryParams()->component);
}

}  // namespace

// ---- The store ----

int IJP2KTileComponent::InitPktHdrStructs(JP2KBlkAllocator* pool) {
  // Overwrites the pointer without freeing an earlier store, so the caller first checks that there
  // is none, as PacketHeaderSet::Build does.
  mPktHdrs = NewZeroed<PacketHeaderStore>(1, pool);
  PacketHeaderStore& store = *mPktHdrs;
  store.topResolution = mParentImage->GetMaxRes();
  store.layers = mParentImage->GetEncodeOptions()->layers;
  store.resolutions = NewZeroed<PacketHeaderStore::Resolution>(store.topResolution + 1, pool);
  for (int resolution = 0; resolution <= store.topResolution; ++resolution) {
    store.resolutions[resolution].lengths = NewZeroed<int>(store.layers, pool);
    store.resolutions[resolution].headers = NewZeroed<unsigned char*>(store.layers, pool);
  }
  return kJP2KOk;
}

void IJP2KTileComponent::FreePktHdrs(unsigned int resolution, unsigned int layer, JP2KBlkAllocator* pool) {
  if (mPktHdrs == nullptr || mPktHdrs->resolutions == nullptr) return;
  const PacketHeaderStore::Resolution& entry = mPktHdrs->resolutions[resolution];
  if (entry.headers == nullptr) return;
  Release(entry.headers[layer], pool);
  entry.lengths[layer] = 0;
}

void IJP2KTileComponent::FreePktHdrs(unsigned int resolution, JP2KBlkAllocator* pool) {
  if (mPktHdrs == nullptr || mPktHdrs->resolutions == nullptr) return;
  // The headers go first, because the array released next holds the pointers to them.
  for (int layer = 0; layer < mPktHdrs->layers; ++layer) FreePktHdrs(resolution, layer, pool);
  Release(mPktHdrs->resolutions[resolution].headers, pool);
  Release(mPktHdrs->resolutions[resolution].lengths, pool);
}

void IJP2KTileComponent::FreePktHdrStructs(JP2KBlkAllocator* pool) {
  if (mPktHdrs == nullptr) return;
  // `topResolution` is read from the store in each round, so the store itself is released last.
  for (int resolution = 0; resolution <= mPktHdrs->topResolution; ++resolution) FreePktHdrs(resolution, pool);
  Release(mPktHdrs->resolutions, pool);
  Release(mPktHdrs, pool);
}

// Needs the store: unlike the functions that free, this and the next one do not check for null.
unsigned char** IJP2KTileComponent::GetPktHdrs(int resolution) const {
  return mPktHdrs->resolutions[resolution].headers;
}

int* IJP2KTileComponent::GetPktHdrLengths(int resolution) const { return mPktHdrs->resolutions[resolution].lengths; }

// ---- Packets ----

int IJP2KTileComponent::CreatePacketHdrs(int resolution, unsigned char** headers, int* lengths,
                                         tag_EncQuadTree* inclusionTrees, tag_EncQuadTree* zeroPlaneTrees,
                                         tag_QuadtreeArray* grids, __codingparams__* coding, JP2KBlkAllocator* pool) {
  const IJP2KPCRDInfo& result = *mPCRDBlks;
  // The host may have asked for more layers since they were formed.
  if (coding->layers > result.numLayerTotals) ThrowError(kJP2KInvalidArgument, {kOriginImage, __LINE__});

  // The coding record serves many tile-components in turn, so whatever depends on this one or on
  // the resolution is set again before each use. Levels and layers stay as the record was made.
  coding->hasROI = result.hasROI;
  coding->usesMaxShift = result.UsesMaxShift();
  coding->roiShift = result.roiShift;
  coding->guardBits = result.guardBits;
  coding->buildHull = !IsWrittenWhole(*this);
  coding->bandLevel = resolution;
  const bool isEmpty = IsEmpty(mTileGeometry->ResolutionBox(resolution, coding->levels));

  const LockedBuffer<const __codeblkencinfo__> records(result.records);
  // The end of a resolution is the start of the next, and the table has a last entry for the top
  // one. With starts 0, 4 and 16, resolution 1 owns records 4 to 15.
  return CreateResolutionPktHdrs(records.data(), result.resolutionStarts[resolution],
                                 result.resolutionStarts[resolution + 1], FirstBandOf(resolution), result.bands, coding,
                                 inclusionTrees, zeroPlaneTrees, grids, result.exponents, lengths, headers, pool,
                                 isEmpty);
}

// Measures without copying. CreatePacket sizes its block by this, so it must count the same bytes
// that GeneratePacketBody writes, for the same records and the same answer of IsWrittenWhole.
int IJP2KTileComponent::PacketBodyLength(int resolution, int layer) const {
  const int* starts = mPCRDBlks->resolutionStarts;
  const LockedBuffer<const __codeblkencinfo__> records(mPCRDBlks->records);
  return FindPacketBodyLength(resolution, layer, starts[resolution], starts[resolution + 1], records.data(),
                              IsWrittenWhole(*this));
}

// Joins header and body in one block of `pool`. The headers of this resolution must have been
// built before, as the length and bytes of the layer's header are read from the arrays given.
unsigned char* IJP2KTileComponent::CreatePacket(int resolution, int layer, unsigned char* const* headers,
                                                const int* headerLengths, int* outLength,
                                                JP2KBlkAllocator* pool) const {
  const int bodyLength = PacketBodyLength(resolution, layer);
  const int* starts = mPCRDBlks->resolutionStarts;
  const LockedBuffer<const __codeblkencinfo__> records(mPCRDBlks->records);
  // An empty body copies no code-block bytes, so the data buffer is then not locked.
  const LockedBuffer<const unsigned char> data(bodyLength > 0 ? mPCRDBlks->data : nullptr);

  *outLength = CheckedSum(headerLengths[layer], bodyLength);
  auto* packet = static_cast<unsigned char*>(JP2KMalloc(*outLength, pool));
  // The copy returns the place after its last byte, where the body begins: at offset 3 for a
  // header of 3 bytes.
  unsigned char* body = std::copy_n(headers[layer], headerLengths[layer], packet);
  GeneratePacketBody(resolution, layer, starts[resolution], starts[resolution + 1], records.data(), data.data(), body,
                     IsWrittenWhole(*this));
  return packet;
}
