// The object behind the host's image handle: a decoder or an encoder. Each group of operations is defined in the folder
// that its heading names.
#pragma once

#include <cstdint>

#include "base/block_allocator.h"
#include "base/exception.h"
#include "base/progress.h"
#include "geometry/image_geometry.h"
#include "image/tile_component.h"
#include "jp2k/boxes.h"
#include "jp2k/callbacks.h"
#include "jp2k/options.h"
#include "markers/header_records.h"
#include "samples/image_data.h"
#include "samples/image_input.h"
#include "stream/code_stream.h"
#include "stream/legacy_stream.h"
#include "stream/read_cache.h"

struct EncoderState;
struct JP2KDecodeParams;
struct JP2KTile;
struct SampleFormat;

// Made as zeroed memory, set up by one of the initialisations, released by Die.
struct IJP2KImage {
  // ---- Life and errors (image/) ----

  // The legacy initialisations run the extended ones over the stream adaptor.
  int InitDecoder(void* stream, JP2KStreamProcs* procs, JP2KDecOpt* options, JP2KClientProcs* client);
  int InitEncoder(JP2KEncOpt* options, void* stream, void* tempStream, JP2KStreamProcs* procs, JP2KClientProcs* client);
  int Die();
  void FreePrivateData();

  // The first step of both initialisations: releases what an earlier one left, clears every member and setting, notes
  // the kind of image and its streams, and takes the host's client procedures, which may be null.
  void BeginInitialisation(bool isEncoder, void* stream, void* tempStream, const JP2KClientProcs* client);
  // Opens mCodeStm over mClientStm, with buffered writes for an encoder. Returns 0 or kJP2KInvalidArgument.
  int OpenCodeStream(JP2KStreamProcsEx* procs);
  // Sets mGeometry and the three counts, and makes mTileComps with every array still null.
  void AdoptGeometry(IJP2KImageGeometry* geometry);
  // Makes the array of one component, each tile-component with its parent and its geometry.
  void CreateTileComponents(int component);
  void DestroyTileComponents();

  // These throw kJP2KInvalidArgument unless the initialisation of that kind succeeded, or the index is in range.
  void RequireDecoder() const;
  void RequireEncoder() const;
  void RequireTile(int tile) const;
  void RequireLevel(int level) const;

  void SetException(const IJP2KException* error) { mErrState.Clone(error); }
  IJP2KException GetErrorDetails();
  // Writes the error record and returns `code`.
  int RecordError(int code, ErrorSite site);

  // ---- Accessors and settings (image/) ----

  int GetNumComponents() const { return mNumComponents; }
  int GetNumTiles() const { return mNumTiles; }
  int GetNumTileComps() const { return mNumTileComps; }
  int GetMaxRes() const { return mMaxRes; }
  int GetNumQualitySteps() const { return mNumQualitySteps; }
  IJP2KImageGeometry* GetGeometryParams() const { return mGeometry; }
  int* GetBitDepths() const;
  JP2KEncOpt* GetEncodeOptions() const { return mEncOpt; }
  JP2KDecOpt* GetDecodeOptions() const { return mDecOpt; }
  void* GetClientData() const { return mClientData; }
  __JP2KTileComponentHdr__* GetMainHdr() const { return mMainHdr; }
  bool RawBitstreamAvailable() const { return mRateAllocated; }

  JP2KBlkAllocator* GetHullAllocator() const { return mHullAllocator; }
  JP2KBlkAllocator* GetLengthsAllocator() const { return mLengthsAllocator; }
  JP2KBlkAllocator* GetImageDataAllocator() const { return mImageDataAllocator; }
  JP2KBlkAllocator* GetPCRDInfoAllocator() const { return mPCRDInfoAllocator; }
  JP2KBlkAllocator* GetBufIDAllocator() const { return mBufIDAllocator; }

  JP2KMemObj* GetMemObj() const;
  JP2KMemObjEx* GetMemObjEx() const;
  JP2KStreamProcsEx* GetStreamProcs() const;
  void* GetCodeStream() const;
  void* GetTempFileStream() const;

  // Null for an index out of range, and for an encoder's mask component.
  IJP2KTileComponent* GetTileComponent(int tile, int component) const;
  // The same for indices known to be good.
  IJP2KTileComponent& TileComponent(int tile, int component) const { return mTileComps[component][tile]; }
  // An image-data record without a buffer, from mImageDataAllocator. ReleaseImageData takes it back.
  IJP2KImageData* NewImageData() const;

  int SetOrientationForDecode(JP2KImageOrientation orientation);
  JP2KImageOrientation GetOrientationForDecode() const { return mOrientation; }
  void IncrementalDecodingIsRequired() { mIncrementalDecoding = true; }
  void ResetIncrementalDecodingIsRequiredFlag() { mIncrementalDecoding = false; }
  bool IncrementalDecodingIsEnabled() const { return mIncrementalDecoding; }
  void SetAlphaChannelsForPreview(bool nonTransparentAlpha, bool transparency);
  bool DoPreviewForNonTransparentAlphaChannels() const { return mPreviewNonTransparentAlpha; }
  bool DoPreviewForTransparency() const { return mPreviewTransparency; }

  // ---- Progress; all of it does nothing without progress procedures (image/) ----

  void JP2KInitProgress(int total);
  void JP2KUpdateProgress(int step);
  void JP2KClearProgress();
  bool CancelTask() const;

  // ---- Metadata queries (image/) ----

  // An encoder's options, or what a decoder read. Throws kJP2KInvalidArgument if the image is neither.
  const JP2KEncOpt& Parameters() const;

  JP2KColorSpecList* GetColorSpecList() const { return Parameters().colorSpecs; }
  JP2KICCProfile* GetICCProfile() const;
  bool PalettePresent() const { return Parameters().hasPalette != 0; }
  JP2KPalette* GetPalette() const { return Parameters().palette; }
  bool ResolutionInfoPresent() const { return Parameters().hasResolution != 0; }
  bool XMLPresent() const { return Parameters().hasXML != 0; }
  int GetNumXMLBoxes() const { return Parameters().numXMLBoxes; }
  JP2KXML* GetXMLBoxes() const { return Parameters().xmlBoxes; }
  bool UUIDPresent() const { return Parameters().hasUUID != 0; }
  int GetNumUUIDBoxes() const { return Parameters().numUUIDBoxes; }
  JP2KUUIDBox* GetUUIDBoxes() const { return Parameters().uuidBoxes; }
  bool IsGMLDataPresent() const { return Parameters().hasGML != 0; }
  JP2KGMLData* GetGMLData() const { return Parameters().gml; }

  // These repeat what the boxes say, which need not agree with the codestream: check an index before using it.
  int GetNumColChannelsFromColSpace() const;
  int GetNumColorChannels() const;
  int GetComponentType(int component) const;
  int GetChannelIndex(int channel) const;
  bool TransparencyChannelPresent() const;
  bool GlobalTransparencyChannelPresent() const;
  int GetTransparencyType() const;
  int GetTransparencyChannelNum(int channel) const;
  int GetGlobalTransparencyChannelNum() const;
  JP2KChromaKey* GetChromaKey() const;

  // ---- Component transforms on a tile's output images (image/) ----

  bool CompsAreNotUniformlySubSampled(int tile) const;
  // Whether sub-sampled YCbCr is to become RGB after upsampling.
  bool NeedsInverseCompTransform(int tile) const;
  // Undoes the RCT or ICT of components 0 to 2 in place, if the tile has one.
  int InverseCompTransform(int tile);
  // The same fused with the recast of every component to 8 bits, for a tile that is DecodedTileIsSimpleRGB8bit. It
  // includes ConvertDeclaredYcc.
  int DoFinalDecPushout(int tile);
  // The last step of a decode: turns finished planes into RGB if the host declared them YCbCr.
  void ConvertDeclaredYcc(int tile, int bits);

  // ---- The encoder's sample intake (image/) ----

  // Fetches, level-shifts and decorrelates the first `numComps` components of a tile into their source images, which
  // borrow mCompBufs. With a component transform all of components 0 to 2 get one. Failures are thrown.
  int ForwardCompTransform(int tile, int numComps);
  static int ReadTileCompData(int* to, const void* from, int depth, int width, int height);
  static int ReadTileCompData(float* to, const void* from, int depth, int width, int height);
  // The host's samples of one tile-component, for the caller to free. A failure of the host is thrown.
  JP2KBufID_I* FetchSamples(int tile, int component);
  // A component's entry of mCompBufs, made when it is first needed or needed again.
  JP2KBufID_I* ComponentPlane(int component);
  void FreeComponentPlanes();
  bool EncodesWithComponentTransform() const;

  // ---- Decoding (decoder/) ----

  static bool FileIsJP2K(JP2KCodeStm* stream);
  int InitDecoderEx(void* stream, JP2KStreamProcsEx* procs, JP2KDecOpt* options, JP2KClientProcs* client);
  void DieAsDecoder();

  int DecodeTile(int tile, int level, int bits, int max, int min);
  int DecodeTile(int tile, int level, int bits, int max, int min, IJP2KImageData* out);
  int DecodeTile(int tile, int level, int bits, int max, int min, IJP2KImageData* ignored, IJP2KImageData* out);
  int DecodeImage(int bits, int max, int min);
  int GetInterleavedColorData(int bits, int tile, IJP2KImageData* out);

  int InverseWavTransform(int tile, int level);
  int CheckAndDiscardOlderWaveletData(int tile, int level);
  bool LowerResDataAvailable(int tile) const;
  // The range noted for a tile-component at a level (IJP2KTileComponent::SaveDynRange); 15 where there is none. The
  // library itself never calls it.
  int GetDynRange(int tile, int component, int level, float* min, float* max) const;
  bool DecodedTileIsSimpleRGB8bit(int tile) const;
  // Whether the COD in force for the tile asks for a component transform.
  bool TileSignalsComponentTransform(int tile) const;

  // The steps that the decode of a strip shares with that of a tile, in their order. Failures are thrown.
  //
  // Reads the tile's packets into coefficients: into whole planes, or for a `strip` into slots. False if the stream has
  // no tile-part of the tile. The caller frees the tile's decode structures on every way out.
  bool ReadTile(int tile, int level, const JP2KRect* strip);
  // Both leave finished, turned output images of `box`, which is in canvas coordinates at the decoded `level`: the
  // first from reconstructed planes, the second for a tile without data. The second can leave out skipped components,
  // and the first leaves out those without an output image.
  void FinishPlanes(int tile, int level, const JP2KRect& box, const SampleFormat& format);
  void FillWithMidGrey(int tile, const JP2KRect& box, const SampleFormat& format, bool honourSkipping);

  // ---- Region decoding (region/) ----

  JP2KImageDims EstimateSizeofImageRegionToDecode(int level, unsigned int budget, JP2KRect region);
  int DecodeImage(int level, int bits, int max, int min, IJP2KImageData* out, JP2KRect* rect);
  bool CompletedDecoding() const { return mRegionDecodingCompleted; }
  int SkipDecodingOfAlphaChannels();

  // Plans on `tile`, and starts the iterator. Returns the size of a strip on the turned canvas as a rectangle at the
  // origin, which is empty if the budget allows none.
  JP2KRect EstimateSizeofRegionToDecode(int tile, int level, unsigned int budget, JP2KRect region);
  // These size the slot pools: for all strips, for one on the turned canvas, and for its upright part in one tile.
  void PerformVirtualTilingToFindMaxNumCBlks(const JP2KImageDims* strip, int level);
  void UpdateMaxNumCodeblksInOptimalRegion(const JP2KRect* strip, int level);
  void UpdateMaxNumCodeblksInOptimalTileRegion(int tile, const JP2KRect* rect, int level);
  // These three act on every tile-component.
  void SetNumCodeBlksInOptimalRegion(int count);
  void SetFirstBandDecodedFlag();
  void ResetFirstBandDecodedFlag();

  // Each takes a strip on the upright canvas, and leaves in `rect` what it has delivered, at `level`. The first cuts
  // the strip to one tile and moves the iterator past it.
  int DecodeImageRoi(JP2KRect* rect, int level, int bits, int max, int min, IJP2KImageData* out);
  int DecodeTile_Roi(int tile, int level, int bits, int max, int min, JP2KRect* rect, IJP2KImageData* out);
  int DecodeTile_Roi(int tile, int level, int bits, int max, int min, JP2KRect* rect, IJP2KImageData* ignored,
                     IJP2KImageData* out);
  int DecodeTile_Roi(int tile, int level, int bits, int max, int min, JP2KRect* rect);
  // Turns the slots that the tile's output images hold into the samples of the strip.
  int InverseWavTransform_roi(int tile, int level, const JP2KRect* rect);

  // ---- Encoding (encoder/) ----

  int InitEncoderEx(JP2KEncOpt* options, void* stream, void* tempStream, JP2KStreamProcsEx* procs,
                    JP2KClientProcs* client);
  void DieAsEncoder();

  // RequireEncoder, and also that no call has failed halfway and that the host's edits of the options are allowed.
  void RequireUsableEncoder() const;
  // That, and that every tile has been compressed, to be written with the whole image.
  void RequireCompressed() const;

  int CompressImage();
  int CompressTile(int tile);
  int AllocateInputImageData(int tile, int numComps);

  int EncodeImage(int quality, int* outLength, float* outPSNR);
  int WriteJPXHeaders(unsigned int* outLength);
  int CompressAndWriteTile(int tile, unsigned int* outLength);
  int InitAndWriteFileFormat(unsigned int* outLength);
  int InitAndWriteMainHeader(unsigned int* outLength);
  int CreateCodeStream();
  int CreateTileCodeStream(int tile);
  unsigned char* CreateTilePartHeader(int tile, int tilePart, int numTileParts, int* outLength);

  // ---- Rate control and size estimates (encoder/) ----

  int PCRDOptimize();
  int GetDecodedImage(int quality, int* outLength, float* outPSNR);
  int ComputeDesiredRawBitstreamSize();
  int ComputeRawPCRDBitstreamSizeGivenQuality(int quality);
  int ComputeNumLayersAndRawPCRDLayerBitrates(int** targets, int* numLayers, int requested);
  int FindHeuristicBsLen(unsigned int total);
  int ComputeQualityForTotalStreamLength(unsigned int total);
  int GetNumQualitiesEmbedded();
  int* FindQualityNumbersEmbedded(int* count);

  int CreatePktHeadersForFileLengthEstimation();
  int GetMaxCodeStreamLength();
  int GetMinCodeStreamLength();
  int GetTransparencyCodeStreamSize();
  int GetAlphaChannelCodeStreamSize();
  int GetTransparencyBitStreamSize();
  int GetAlphaChannelBitStreamSize();
  int UpdateCodestreamSize(int oldOrder, int size, int newOrder);
  int NumProgresionStepsInCompressImage();
  int NumProgressionStepsInEncodeImage();

  // ---- Preview and zoom (encoder/) ----

  int GetPreviewData(int tile);
  int GetPreviewData(int tile, int x0, int x1, int y0, int y1, int level, bool firstComponentOnly);
  IJP2KImageData* Zoom(int tile, int component, float zoom, int x0, int x1, int y0, int y1, int* outWidth,
                       int* outHeight);

  // The steps of GetPreviewData, which has checked their arguments.
  int GenerateScalarQuantizedPreview_53(int tile, int x0, int x1, int y0, int y1, int level, bool firstComponentOnly);
  int GenerateScalarQuantizedPreview_97(int tile, int x0, int x1, int y0, int y1, int level, bool firstComponentOnly);
  int GeneratePartialImage_AlphaChannel(int tile, int x0, int x1, int y0, int y1, int level, int component);
  // Turn the first `count` source images into the coefficients that are coded; with `roi`, as the region changes them.
  int GenerateWavDomainData_int(int tile, int count, bool roi);
  int GenerateWavDomainData_float(int tile, int count, bool roi);

  // ---- Operations that the library itself never calls (image/) ----

  int Play(int, int, int);
  int ClipImageRegion(int, JP2KRect);
  int EstimateCompression();
  int GenerateEstimatedImage(int quality, int* lengths, float* qualities);
  int GetBestQualityImage(int* lengths, float* qualities);
  int GetBestQualityImage();
  // Whether `count` packet bytes that follow the byte `previous` are free of marker codes.
  static bool ScrubPkt(const unsigned char* bytes, int count, unsigned char previous);

  // ---- Members. What is not marked as the host's is owned. ----

  bool mIsEncoder;
  bool mInitialised;  // Set by the last step of a successful initialisation.
  int mNumComponents;
  int mNumTiles;
  int mNumTileComps;
  IJP2KImageGeometry* mGeometry;    // Belongs to the host's options.
  IJP2KTileComponent** mTileComps;  // [component][tile]
  int mNumQualitySteps;
  int mMaxRes;
  JP2KEncOpt* mEncOpt;  // The host's.
  JP2KDecOpt* mDecOpt;  // The host's.
  void** mClientData;

  JP2KStreamProcs* mLegacyStmProcs;  // The host's. This and the next three are set by the legacy initialisations.
  JP2KStreamProcsEx* mLegacyAdaptor;
  JP2KImageCliStm* mLegacyStm;
  JP2KImageCliStm* mLegacyTempStm;
  IJP2KException mErrState;
  IJP2KException mErrDetails;

  JP2KBufID_I** mCompBufs;  // Encoder: for each component, the samples of the tile at hand.
  JP2KBlkAllocator* mHullAllocator;
  JP2KBlkAllocator* mLengthsAllocator;
  JP2KBlkAllocator* mRateCtlAllocator;
  JP2KBlkAllocator* mImageDataAllocator;
  JP2KBlkAllocator* mPCRDInfoAllocator;
  JP2KBlkAllocator* mPktHdrAllocator;
  JP2KBlkAllocator* mTileGeomAllocator;  // This and the next stay null, which stands for plain memory.
  JP2KBlkAllocator* mBufIDAllocator;
  JP2KBlkAllocator mDecAllocA;
  JP2KBlkAllocator mDecAllocB;

  bool mIncrementalDecoding;
  bool mPreviewNonTransparentAlpha;
  bool mPreviewTransparency;

  JP2KFileFormat* mFileFormat;  // Decoder; null for a raw codestream.
  JP2KCodeStm* mCodeStm;
  void* mTempStm;    // The host's.
  void* mClientStm;  // The host's.
  JP2KImageOrientation mOrientation;
  JP2KCStmCache* mCStmCache;
  JP2KDecodeParams* mTileDecodeParams;  // [tile]
  JP2KDecodeParams* mMainDecodeParams;
  JP2KDecodeParams* mComponentDecodeParams;  // [component] With the main header's COC, QCC and RGN.
  JP2KTile* mTiles;

  JP2KImageDataProcs* mImageDataProcs;  // The host's.
  IJP2KImageInput* mImageInput;
  JP2KProgressBarHandler* mProgress;
  EncoderState* mEncoderState;
  int mQuality;
  int* mQualityTable;
  int mRawDataLen;        // Coded bytes of all tile-components, with every pass kept.
  int mRawColourDataLen;  // The same for the colour channels.
  bool mCompressed;
  bool mRateAllocated;
  int mTransparencyCStmSize;  // This and the next are -1 until they are computed.
  int mAlphaCStmSize;

  __JP2KTileComponentHdr__* mMainHdr;

  // The strip iterator, on the canvas as it was turned when the region was estimated.
  JP2KImageOrientation mRegionOrientation;
  JP2KRect mRegion;
  JP2KRect mRegionCursor;  // From the region's top-left corner to the bottom-right one of mRegionStrip.
  JP2KRect mRegionStrip;   // The last one begun; at first the region's top-left corner.
  int mStripWidth;         // Both are 0 if there is no strip.
  int mStripHeight;
  bool mRegionDecodingCompleted;
  int mLastRegionTile;  // The only tile that may have slot pools.
};
