/*
 * Turns a set of settled values into the bytes of a codestream header. The values are first
 * arranged as the header record that the marker writer reads, with arrays filled in where the
 * caller gave none; the writer then fills a growing buffer manager, and the result is copied into
 * a block of its own. CreateTileHeader is a front end that gathers a long argument list into
 * HeaderContents and passes it to BuildHeader. The record borrows nearly everything, so the
 * contents must outlive it.
 */
#include "markers/header_builder.h"

#include <algorithm>

#include "base/exception.h"
#include "base/scope_guards.h"
#include "markers/marker_writer.h"
#include "stream/bit_writer.h"

namespace {

constexpr unsigned int kHeaderWriterSize = 2048;

// A header record that points into its contents and into arrays of its own. The writer only reads the record, which is
// why the const of borrowed data may be dropped.
class HeaderView {
 public:
  // SetComponents has to run before SetRegions, which takes the number of components from the
  // record.
  explicit HeaderView(const HeaderContents& contents) {
    SetPlace(contents);
    SetComponents(contents);
    SetCoding(contents);
    SetQuantization(contents);
    if (contents.hasROI) SetRegions(contents.roiShift);
    if (contents.comment != nullptr) SetComment(*contents.comment);
  }

  // The record points into this view, its scratch arrays and the caller's contents, so it is valid
  // only while all of them live. It must never go to FreeJP2KTileComponentHdr, which would release
  // borrowed memory.
  const __JP2KTileComponentHdr__* Record() const { return &mHeader; }

 private:
  void SetPlace(const HeaderContents& contents);
  void SetComponents(const HeaderContents& contents);
  void SetCoding(const HeaderContents& contents);
  void SetQuantization(const HeaderContents& contents);
  void SetRegions(int shift);
  void SetComment(const JP2KClientData& comment);
  uint8_t* GivenOrFilled(const uint8_t* given, int value, ScratchArray<uint8_t>& storage) const;

  __JP2KTileComponentHdr__ mHeader{};
  // mHeader points at this member and the next, so a memberwise copy of the view would still refer
  // to the original's.
  __sizparams__ mSiz{};
  __quantizationparams__ mQcd{};
  ScratchArray<uint8_t> mSigns, mDepths, mXFactors, mYFactors;
  ScratchArray<JP2KRegionEntry> mRegions;
};

void HeaderView::SetPlace(const HeaderContents& contents) {
  mHeader.isMain = contents.isMain;
  mHeader.tileIndex = contents.tileIndex;
  mHeader.tilePartIndex = contents.tilePartIndex;
  mHeader.numTileParts = contents.numTileParts;
  mHeader.bodyLength = contents.bodyLength;
}

// Needs mHeader.numComponents to be set. The filled array belongs to `storage`, so each use needs
// a storage member of its own.
uint8_t* HeaderView::GivenOrFilled(const uint8_t* given, int value, ScratchArray<uint8_t>& storage) const {
  if (given != nullptr) return const_cast<uint8_t*>(given);
  storage = ScratchArray<uint8_t>(mHeader.numComponents);
  std::fill(storage.begin(), storage.end(), value);
  return storage.data();
}

void HeaderView::SetComponents(const HeaderContents& contents) {
  mHeader.numComponents = contents.numComponents;
  // No array is ever given here, so every component is declared unsigned.
  mHeader.isSigned = GivenOrFilled(nullptr, 0, mSigns);
  mHeader.bitDepths = GivenOrFilled(contents.bitDepths, contents.bitDepth, mDepths);
  // The structure is copied so that its null factor pointers can be replaced without touching the
  // caller's contents.
  mSiz = contents.siz;
  mSiz.XRsiz = GivenOrFilled(contents.siz.XRsiz, 1, mXFactors);
  mSiz.YRsiz = GivenOrFilled(contents.siz.YRsiz, 1, mYFactors);
  mHeader.siz = &mSiz;
}

void HeaderView::SetCoding(const HeaderContents& contents) {
  mHeader.hasCOD = true;
  mHeader.cod = const_cast<__codingparams__*>(contents.coding);
  mHeader.useSOP = contents.coding->useSOP;
  mHeader.useEPH = contents.coding->useEPH;
  mHeader.levels = contents.levels;
  mHeader.layers = contents.layers;
  mHeader.progressionOrder = contents.progressionOrder;
  mHeader.componentTransform = contents.componentTransform;
  mHeader.irreversible = contents.irreversible;

  // Whether there are COC segments follows from the count alone, so the count must be 0 if `cocs`
  // is null. The QCC entries follow the same rule.
  mHeader.hasCOC = contents.numCOCs > 0;
  mHeader.cocs = const_cast<__codingparams__*>(contents.cocs);
  mHeader.numCOCs = contents.numCOCs;
}

void HeaderView::SetQuantization(const HeaderContents& contents) {
  // The tables stay the caller's; just the small record around them is made here.
  mQcd.quantized = contents.irreversible;
  mQcd.guardBits = contents.guardBits;
  mQcd.exponents = const_cast<int*>(contents.exponents);
  mQcd.mantissas = const_cast<int*>(contents.mantissas);
  mHeader.hasQCD = true;
  mHeader.qcd = &mQcd;

  mHeader.hasQCC = contents.numQCCs > 0;
  mHeader.qccs = const_cast<__quantizationparams__*>(contents.qccs);
  mHeader.numQCCs = contents.numQCCs;
}

void HeaderView::SetRegions(int shift) {
  mRegions = ScratchArray<JP2KRegionEntry>(mHeader.numComponents);
  // Every component gets the same shift: 3 components with shift 7 give {0, 7, true}, {1, 7, true}
  // and {2, 7, true}.
  for (int c = 0; c < mRegions.size(); ++c) mRegions[c] = {c, shift, true};
  mHeader.hasRGN = true;
  mHeader.regions = mRegions.data();
}

void HeaderView::SetComment(const JP2KClientData& comment) {
  // An empty comment is left out and is no error. This test comes first, so a null pointer passes
  // whatever its length, while a length of -1 with data throws below.
  if (comment.length == 0 || comment.data == nullptr) return;
  if (comment.length < 0 || comment.length > kMaxCommentLength) {
    ThrowError(kJP2KInvalidArgument, {kOriginImage, __LINE__});
  }
  mHeader.hasCOM = true;
  mHeader.comment = comment.data;
  mHeader.commentLength = comment.length;
}

}  // namespace

uint8_t* BuildHeader(const HeaderContents& contents, int* length) {
  const HeaderView header(contents);
  JP2KEncDataMgr out{};
  // Set up before the first allocation, so the writer's memory is released also if writing throws.
  ScopeExit cleanUp([&] { out.FreeDataMgr(); });
  out.InitDataMgr(kHeaderWriterSize);
  WriteHeader(header.Record(), &out);
  *length = static_cast<int>(out.GetBytesEncoded());
  // The copy is made before `cleanUp` frees the writer's buffer, because a return value is
  // evaluated before the locals are destroyed.
  return NewCopy<uint8_t>(out.GetDataBuffer(), *length);
}

uint8_t* CreateTileHeader(const __JP2KTileComponentHdr__* header, bool isMain, int levels, int Xsiz, int Ysiz,
                          int XTsiz, int YTsiz, int bitDepth, bool componentTransform, bool hasROI, int roiShift,
                          int numComponents, int layers, int /*codeBlockWidthExp*/, int /*codeBlockHeightExp*/,
                          int irreversible, int progressionOrder, bool /*hasTolerance*/, const __codingparams__* coding,
                          const int* exponents, const int* mantissas, const JP2KClientData* comment, int bodyLength,
                          int* length) {
  // Zeroing matters: fields not set below keep their meaning of zero, such as the image and tile
  // offsets at the origin, and the null sub-sampling factors that HeaderView turns into 1.
  HeaderContents contents{};
  contents.isMain = isMain;
  contents.bodyLength = bodyLength;
  contents.siz.Xsiz = Xsiz;
  contents.siz.Ysiz = Ysiz;
  contents.siz.XTsiz = XTsiz;
  contents.siz.YTsiz = YTsiz;
  contents.numComponents = numComponents;
  contents.bitDepth = bitDepth;
  // If this is not null, it takes the place of `bitDepth` in the record; the guard bits below
  // still go by `bitDepth`.
  contents.bitDepths = header->bitDepths;
  contents.levels = levels;
  contents.layers = layers;
  contents.progressionOrder = progressionOrder;
  contents.componentTransform = componentTransform;
  contents.irreversible = irreversible != 0;
  contents.coding = coding;
  contents.exponents = exponents;
  contents.mantissas = mantissas;
  contents.guardBits = GuardBitsForDepth(bitDepth);
  contents.cocs = header->cocs;
  contents.numCOCs = header->numCOCs;
  contents.qccs = header->qccs;
  contents.numQCCs = header->numQCCs;
  contents.hasROI = hasROI;
  contents.roiShift = roiShift;
  contents.comment = comment;
  return BuildHeader(contents, length);
}
