// One component of one tile, in a decoder or an encoder. Each group of operations is defined in the folder that its
// heading names.
#pragma once

#include <cstdint>

#include "base/block_allocator.h"
#include "geometry/rect.h"
#include "geometry/tile_geometry.h"
#include "jp2k/options.h"
#include "samples/image_data.h"
#include "transform/band_table.h"

class JP2KCStmCache;
class TilePartReader;
struct ContributionLog;
struct IJP2KImage;
struct IJP2KPCRDInfo;
struct JP2KDecodeParams;
struct JP2KPktHdrLengthInfoAtTileCompLevel;
struct JP2KResolution;
struct JP2KSb;
struct PacketHeaderStore;
struct StripPlanning;
struct __codeblkdecinfo__;
struct __codingparams__;
struct tag_EncQuadTree;
struct tag_QuadtreeArray;

// Frees a plane's buffer, gives the record back to the allocator that it names, and clears the pointer.
void ReleaseImageData(IJP2KImageData*& data);

enum TileComponentMode : int { kDecoderMode = 0, kEncoderMode = 1 };

struct IJP2KTileComponent {
  // ---- Life (image/) ----

  void InitInterfaceTCObj() {}
  void InitParentPtr(IJP2KImage* image) { mParentImage = image; }
  void SetDecodeOptions(JP2KDecOpt* options, bool useImageOptions);
  void SetEncodeOptions(JP2KEncOpt* options, bool useImageOptions, bool owns);
  // Releases what one decode or encode needed. The output image and what later decodes reuse stay.
  void FreeDataStructs();
  int Die();

  // ---- Accessors; no setter releases what it replaces (image/) ----

  IJP2KImage* GetParentImagePtr() const { return mParentImage; }
  IJP2KTileGeometry* GetTileGeometryParams() const { return mTileGeometry; }
  void SetTileGeometryParams(IJP2KTileGeometry* geometry) { mTileGeometry = geometry; }
  int GetWidth() const;
  int GetHeight() const;
  JP2KDecOpt* GetDecOpt() const { return mDecOpt; }
  JP2KEncOpt* GetEncOpt() const;
  void SetIsAlphaChannel(bool isAlpha) { mIsAlphaChannel = isAlpha; }
  JP2KDecodeParams* GetDecodeParams() const { return mDecodeParams; }
  void SetDecodeParams(void* params) { mDecodeParams = static_cast<JP2KDecodeParams*>(params); }

  void InitBuffers(IJP2KImageData* orig, IJP2KImageData* wavelet, IJP2KImageData* scratch, IJP2KImageData* output,
                   IJP2KImageData* roiMask);
  IJP2KImageData* GetOrigImage() const { return mOrigImage; }
  IJP2KImageData* GetWavDomainImage() const { return mWavDomainImage; }
  IJP2KImageData* GetScratchPad() const { return mScratchPad; }
  IJP2KImageData* GetOutputImage() const { return mOutputImage; }
  IJP2KImageData* GetProgData() const { return mProgData; }
  IJP2KImageData* GetLowerResImage() const { return mLowerResImage; }
  void SetOrigImage(IJP2KImageData* image) { mOrigImage = image; }
  void SetWavDomainImage(IJP2KImageData* image) { mWavDomainImage = image; }
  void SetScratchPad(IJP2KImageData* image) { mScratchPad = image; }
  void SetOutputImage(IJP2KImageData* image) { mOutputImage = image; }
  void SetROIMask(IJP2KImageData* image) { mROIMask = image; }
  void SetProgData(IJP2KImageData* image) { mProgData = image; }
  void SetLowerResImage(IJP2KImageData* image) { mLowerResImage = image; }

  // Whether there is an output image with a buffer.
  bool HasOutput() const { return mOutputImage != nullptr && mOutputImage->GetImageBuffer() != nullptr; }
  // The output image without a buffer: made if there is none, emptied if there is one.
  IJP2KImageData& EmptyOutputImage();
  // The source image only borrows its buffer from the parent image.
  void ReleaseOrigImage();

  bool TileCompDataReady() const { return mDataReady; }
  void SetTileCompDataReady() { mDataReady = true; }
  void ResetTileCompDataReady() { mDataReady = false; }
  bool TileCompDataIsValid() const { return mDataIsValid; }
  void SetTileCompDataIsValid() { mDataIsValid = true; }
  void ResetTileCompDataIsValid() { mDataIsValid = false; }

  tag_SubBand* GetSubBandArray() const { return mSubBandArray; }
  JP2KSb* GetSubBands() const { return mSubBands; }
  __codeblkdecinfo__* GetCodeBlks() const { return mCodeBlks; }
  int GetNumCodeBlks() const { return mNumCodeBlks; }
  JP2KRect* GetSbRects() const { return mSbRects; }
  JP2KPktHdrLengthInfoAtTileCompLevel* GetDecodedPktHdrLenInfo() const { return mDecodedPktHdrLenInfo; }
  IJP2KPCRDInfo* GetPCRDBlks() const { return mPCRDBlks; }

  // ---- Decoding (decoder/) ----

  int InitDecodeDataStructs(int level);
  // Gives the tree a new plane at a finer level. The packets read so far stay read.
  int ModifyDecodeDataStructs(int prevLevel, int level);
  int AllocateImageDataForDecode(int level);
  int InitializeSubBandsForDecode(int level);
  // Its two halves. If mSbRects is set between them, the tree is that of a strip, and its code-blocks go into slots.
  void BuildBandTable(int level);
  void BuildResolutions();
  int InitializeCodeBlksForDecode();
  bool HasDecodeTree() const { return mResolutions != nullptr; }
  // Releases the decode tree and everything in it, mSbRects and the packet index included, however far it was built.
  void FreeDecodeTree();
  // Zeroed ranges for every level: 15 without a parent image, else 0.
  int InitDynRangeArrays();
  // Releases the decode parameters and the ranges.
  void DieAsDecoder();

  int GetNumPrecincts(int level) const;
  int DecodePacket(int precinct, int level, int layer, TilePartReader* reader);
  int DecodePacket_Roi(int precinct, int level, int layer, TilePartReader* reader);
  int SkipPacket(int precinct, int level, int layer, TilePartReader* reader);
  // Holds on to the packet's bytes for a later decode at a finer level.
  int KeepPacket(int precinct, int level, int layer, TilePartReader* reader);
  // Decodes the passes that are still pending up to the target level.
  void FinishCodeBlks();

  // The library itself calls none of these.
  int FindNextPrecinctIndex(int x, int y, int level) const;
  int FindStateMemoryRequiredForDecode(int level);
  // A range of samples for each level from 0 to the image's maximum resolution, which the host may note and read
  // back; the decoder sets the arrays up, and nothing in the library saves a range. 15 for another level.
  int SaveDynRange(int level, float min, float max);
  int GetDynRange(int level, float* min, float* max) const;

  // ---- Region decoding (region/) ----

  // Planning, by the main header's code-block and precinct sizes. A rectangle is on the upright canvas.
  int64_t EstimateConstMem(const StripPlanning& planning) const;
  int EstimateMemPerCodeBlk(const StripPlanning& planning) const;
  // The size of a strip on the turned canvas, as a rectangle at the origin; empty if none fits.
  JP2KRect EstimateSizeofRegionToDecode(const StripPlanning& planning, unsigned int budget, int memPerCodeBlk) const;
  // By the sizes that the main header gives to this component.
  int FindNumCBlksForRegionDecode(const JP2KRect* rect, int level) const;
  const __codingparams__& MainHeaderCoding() const;
  void SetNumCodeBlksInOptimalRegion(int count) { mNumCodeBlksInOptimalRegion = count; }
  void UpdateMaxNumCodeBlksInOptimalRegion(int count);

  // Builds the decode tree of a strip, and gives the code-blocks that it touches their slots. The output image borrows
  // the pool; a component that is left out has none.
  int InitDecodeDataStructs(int level, const JP2KRect* strip);
  int InitializeSubBandsForDecode(int level, const JP2KRect* strip);
  int AllocateImageDataForDecode(int level, const JP2KRect* strip);
  int InitializeCodeBlksForDecode(int level, const JP2KRect* strip);
  // Frees the coded data of every code-block; what the packet headers have told stays for the next strip.
  void FreeCodeBlksDecodeStateInfo();
  // Moves the tree of the tile's last strip, which was at the same level, to another strip of the tile, and decodes the
  // code-blocks that it needs and has not kept from the contribution log.
  void MoveDecodeDataStructs(int level, const JP2KRect* strip);
  void RetakeCodeBlks(JP2KCStmCache* cache, int tile, int level);
  void CreateSlotPool(int numSlots, int slotSize);
  void FreeSlotPool();
  void SetDecodedRoiData(JP2KBufID_I* pool) { mDecodedRoiData = pool; }
  void SetCblkOffsetArray(uint32_t* offsets) { mCblkOffsetArray = offsets; }
  void SetFreeOffsetArray(uint32_t* offsets) { mFreeOffsetArray = offsets; }

  bool IsFirstBand() const { return mFirstBand; }
  void SetFirstBandDecodedFlag();
  void ResetFirstBandDecodedFlag() { mFirstBand = false; }
  int TotalAreaDecoded() const { return mTotalAreaDecoded; }
  void ResetTotalAreaDecoded() { mTotalAreaDecoded = 0; }
  // `rect` is on the canvas at the decoded level.
  void UpdateTotalAreaDecoded(const JP2KRect* rect);
  // Releases the pool; the second only once every sample of the level has been delivered.
  void FreeCachedData();
  void FreeCachedDataIfLastBand(int level, int maxRes);

  // ---- Encoding (encoder/) ----

  int Compress();
  // Releases the encoding result, if there is one.
  void FreePcrdBlks();
  // Null or 0 without a result.
  int* GetEpsilon() const;
  int* GetMu() const;
  int GetRawDatalen() const;
  int GetApproxDataLen() const;  // The coded bytes in the layers that the options ask for.
  // Forms `layers` layers, of which the first holds everything.
  void KeepEveryPass(int layers);

  // The store of packet headers: for each resolution, the header of each layer and its length.
  int InitPktHdrStructs(JP2KBlkAllocator* pool);
  void FreePktHdrs(unsigned int resolution, unsigned int layer, JP2KBlkAllocator* pool);
  void FreePktHdrs(unsigned int resolution, JP2KBlkAllocator* pool);
  void FreePktHdrStructs(JP2KBlkAllocator* pool);
  unsigned char** GetPktHdrs(int resolution) const;
  int* GetPktHdrLengths(int resolution) const;

  int CreatePacketHdrs(int resolution, unsigned char** headers, int* lengths, tag_EncQuadTree* inclusionTrees,
                       tag_EncQuadTree* zeroPlaneTrees, tag_QuadtreeArray* grids, __codingparams__* coding,
                       JP2KBlkAllocator* pool);
  int PacketBodyLength(int resolution, int layer) const;
  // The header and then the body, in a piece of `pool` that the caller frees.
  unsigned char* CreatePacket(int resolution, int layer, unsigned char* const* headers, const int* headerLengths,
                              int* outLength, JP2KBlkAllocator* pool) const;

  // These do nothing, and the library never calls them.
  void Estimate();
  int GenerateEstimatedImage(int quality, int* length, float* psnr);
  int EncodeImage(int quality, int* length, float* psnr);
  int GenerateBestQualityImage();
  int GetBestQualityImage(int* length, float* psnr);

  // ---- Members. What is not marked otherwise is owned. ----

  IJP2KTileGeometry* mTileGeometry;
  TileComponentMode mMode;
  IJP2KImageData* mLowerResImage;  // Incremental decoding: the reconstruction at the level decoded last.
  float* mDynRangeMin;             // Decoder: one for each level, from 0 to the image's maximum resolution.
  float* mDynRangeMax;
  IJP2KImageData* mWavDomainImage;
  IJP2KImageData* mOrigImage;  // Encoder: the level-shifted source samples.
  IJP2KImageData* mScratchPad;
  IJP2KImageData* mOutputImage;  // Coefficients while a tile is decoded, then its samples; an encoder's preview.
  IJP2KImageData* mROIMask;
  IJP2KImageData* mProgData;
  IJP2KImage* mParentImage;
  JP2KEncOpt* mEncOpt;  // Owned only with mOwnsEncOpt.
  JP2KDecOpt* mDecOpt;  // The host's.
  bool mOwnsEncOpt;
  bool mUseImageOptions;
  bool mIsAlphaChannel;  // Marks an encoder's extra channel. Coding goes by the image's options, as the headers do.
  JP2KDecodeParams* mDecodeParams;

  // The decode tree.
  tag_SubBand* mSubBandArray;
  JP2KSb* mSubBands;
  __codeblkdecinfo__* mCodeBlks;
  int mNumCodeBlks;
  JP2KResolution* mResolutions;

  PacketHeaderStore* mPktHdrs;  // Encoder: lives for one writing or one size estimate.
  bool mDataReady;
  bool mDataIsValid;
  IJP2KPCRDInfo* mPCRDBlks;

  // Region decoding: the pool of code-block slots, which lives from strip to strip, and the state of one strip.
  JP2KBufID_I* mDecodedRoiData;
  int mNumCodeBlksInOptimalRegion;  // The slots that the strips are expected to need.
  int mNumSlots;
  int mSlotSize;               // This and all offsets count samples.
  uint32_t* mCblkOffsetArray;  // For each code-block its slot, if it has one.
  int mNumCblkOffsets;
  uint32_t* mFreeOffsetArray;  // A stack of the free slots, from mFreeOffsetTop to its end.
  uint32_t* mFreeOffsetTop;
  int mTotalAreaDecoded;
  JP2KRect* mSbRects;  // For each band, the part that the strip needs.
  JP2KPktHdrLengthInfoAtTileCompLevel* mDecodedPktHdrLenInfo;
  ContributionLog* mContributions;  // Of the strip's tree.
  bool mFirstBand;                  // No slot holds anything of use yet.
  int mTargetResLevel;
  bool mSkipDecoding;
};
