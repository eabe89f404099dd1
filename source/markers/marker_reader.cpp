/*
 * Walks the markers of one header and fills the header record from them. Read peeks at a marker,
 * decides whether it ends the header, and otherwise passes it to ReadMarker, which enforces what
 * must come first and runs the matching parser over a Segment. Checks that depend on several
 * segments wait for Finish, since COD, COC, QCD and QCC may come in any order. The reader's own
 * state lasts for a single header, while the record may bring values from the tile's earlier ones.
 */
#include "markers/marker_reader.h"

#include <algorithm>

#include "base/exception.h"
#include "base/safe_math.h"
#include "markers/segment.h"
#include "markers/segment_parsers.h"

namespace {

constexpr int kHeaderReadAhead = 1024;
constexpr unsigned int kFirstMarker = 0xFF00;

// These are reserved for markers without a segment (A.1.3).
constexpr unsigned int kFirstBareMarker = 0xFF30;
constexpr unsigned int kLastBareMarker = 0xFF3F;

void Skip(JP2KCStmCache* cache, int count) { cache->seek(kJP2KSeekCurrent, count); }

int TakeOptionalMarker(JP2KCStmCache* cache, unsigned int marker, int size) {
  // Too little data counts as "taken" although the cache has not moved, so a caller can't conclude
  // from 1 that bytes were consumed.
  if (cache->BufferBytes(size) != 0) return 1;
  if (PeekMarker(cache) != marker) return 0;
  Skip(cache, size);
  return 1;
}

// With the length that follows it. The data may end right behind SOD.
bool HasNextMarker(JP2KCStmCache* cache) {
  // Four bytes are asked for because nearly every marker here is followed by a length. Only SOD is
  // accepted with fewer behind it.
  if (cache->BufferBytes(kMarkerSize + kSegmentLengthSize) == 0) return true;
  return cache->BufferBytes(kMarkerSize) == 0 && PeekMarker(cache) == kMarkerSOD;
}

// The tiles along one axis; 0 unless the image begins within the first of them and is not empty (B.3).
int64_t CountTiles(int64_t size, int64_t offset, int64_t tileSize, int64_t tileOffset) {
  // The 64-bit sum cannot wrap when a tile is nearly as large as 32 bits allow. A size of 1000
  // with tiles of 256 and both offsets 0 gives 4 tiles. The test also ensures that `size -
  // tileOffset` is positive.
  const bool isConsistent = tileOffset <= offset && offset < tileOffset + tileSize && offset < size;
  return isConsistent ? CeilDiv64(size - tileOffset, tileSize) : 0;
}

// Packed packet headers, and the segments of ISO/IEC 15444-2 that change the samples.
bool IsUnsupported(unsigned int marker) {
  return marker == kMarkerPPM || marker == kMarkerPPT ||
         (marker >= kFirstSampleExtensionMarker && marker <= kLastSampleExtensionMarker);
}

int CheckTileGrid(const __sizparams__& siz) {
  const int64_t numTiles =
      CountTiles(siz.Xsiz, siz.XOsiz, siz.XTsiz, siz.XTOsiz) * CountTiles(siz.Ysiz, siz.YOsiz, siz.YTsiz, siz.YTOsiz);
  // The product is 0 as soon as one axis is inconsistent. This case leaves by an exception,
  // whereas too many tiles give an ordinary result code.
  if (numTiles == 0) ThrowError(kJP2KInvalidArgument, kSiteGeometryInconsistent, kJP2KSeverityLocal);
  return numTiles > kMaxTiles ? kJP2KOverflow : kJP2KOk;
}

// Decides where each marker may stand. Segments come in any order, so what one means for another is settled at the end.
class HeaderReader {
 public:
  HeaderReader(__JP2KTileComponentHdr__& header, JP2KCStmCache* cache, uint32_t* tilePartLength)
      : mHeader(header), mCache(cache), mTilePartLength(tilePartLength) {}

  int Read();

 private:
  int ReadMarker(unsigned int marker);
  template <class Parser, class... Outputs>
  int ReadSegment(Parser parse, Outputs... outputs);
  template <class Parser>
  int ReadQuantization(Parser parse);

  int Finish();
  int MostLevels() const;
  void CompleteComponentRecords(int levels);

  bool AwaitsSIZ() const { return mHeader.isMain && !mHasSIZ; }
  // The levels of this header's COD, or else those that the tile had before.
  int DefaultLevels() const {
    // Without a COD here, the QCD record counts too, because its `levels` may come from a
    // component with more levels than the tile's COD gives.
    return mHeader.hasCOD ? mHeader.cod->levels : std::max(mHeader.cod->levels, mHeader.qcd->levels);
  }

  __JP2KTileComponentHdr__& mHeader;
  JP2KCStmCache* mCache;
  uint32_t* mTilePartLength;
  bool mHasSIZ = false;
  bool mHasSOT = false;
  int mBandsToJustify = 0;  // The most that a QCD or QCC listed beyond the levels known when it was read.
};

int HeaderReader::Read() {
  // The result is ignored because a header may well be shorter than this; HasNextMarker checks
  // what is really there.
  mCache->BufferBytes(kHeaderReadAhead);
  while (HasNextMarker(mCache)) {
    const unsigned int marker = PeekMarker(mCache);
    if (IsUnsupported(marker)) return kJP2KNotSupported;
    // Tested before the marker is skipped, so that this SOT stays unread for whoever reads the
    // next tile-part. The first SOT of a tile-part header is parsed like other segments.
    if (marker == kMarkerSOT && (mHeader.isMain || mHasSOT)) return Finish();

    // From here the cache stands behind the marker, which is where Segment and SkipMarkerSegment
    // expect to find the length.
    Skip(mCache, kMarkerSize);
    if (marker == kMarkerEOC) return Finish();
    if (marker == kMarkerSOD) return mHeader.isMain ? kJP2KBadHeader : Finish();
    if (const int result = ReadMarker(marker)) return result;
  }
  return kJP2KBadHeader;
}

int HeaderReader::ReadMarker(unsigned int marker) {
  switch (marker) {
    case kMarkerSOC: return mHeader.isMain ? kJP2KOk : kJP2KBadHeader;
    case kMarkerSIZ:
      // Also refuses a second SIZ, and one in a tile-part header.
      if (!AwaitsSIZ()) return kJP2KBadHeader;
      mHasSIZ = true;
      return ReadSegment(ParseSIZ);
    case kMarkerSOT: mHasSOT = true; return ReadSegment(ParseSOT, mTilePartLength);
    case kMarkerCOD:
      if (AwaitsSIZ()) return kJP2KBadHeader;
      // The first COD of a header counts; a repeated one is skipped without being parsed. POC is
      // treated the same way.
      return mHeader.hasCOD ? SkipMarkerSegment(mCache, marker) : ReadSegment(ParseCOD);
    case kMarkerCOC: return ReadSegment(ParseCOC);
    case kMarkerQCD: return AwaitsSIZ() ? kJP2KBadHeader : ReadQuantization(ParseQCD);
    case kMarkerQCC: return ReadQuantization(ParseQCC);
    case kMarkerRGN: return ReadSegment(ParseRGN);
    case kMarkerPOC: return mHeader.hasPOC ? SkipMarkerSegment(mCache, marker) : ReadSegment(ParsePOC);
    case kMarkerCOM: return ReadSegment(ParseCOM);
    case kMarkerTLM: mHeader.hasTLM = true; return SkipMarkerSegment(mCache, marker);
    // The size of SOP is fixed, so its remaining 4 bytes are skipped without a look at the length.
    case kMarkerSOP: Skip(mCache, kSopSegmentSize - kMarkerSize); return kJP2KOk;
    case kMarkerEPH: return kJP2KOk;
    default: return SkipMarkerSegment(mCache, marker);
  }
}

template <class Parser, class... Outputs>
int HeaderReader::ReadSegment(Parser parse, Outputs... outputs) {
  // An error from the parser takes precedence. Bytes that the parser leaves are skipped, so the
  // cache ends up at the next marker, and the segment is then checked once more.
  Segment segment(mCache);
  if (!segment.IsIntact()) return kJP2KBadHeader;
  if (const int result = parse(segment, mHeader, outputs...)) return result;
  segment.SkipRest();
  return segment.IsIntact() ? kJP2KOk : kJP2KBadHeader;
}

// Without levels, which is also the state before COD, any number of bands is accepted.
template <class Parser>
int HeaderReader::ReadQuantization(Parser parse) {
  int numBands = 0;
  const int result = ReadSegment(parse, &numBands);
  const int levels = DefaultLevels();
  // A COC with more levels may still follow, so a surplus is noted, not refused. With 5 levels, 16
  // bands are expected; a QCD listing 19 passes only if Finish finds a component with 6 levels, as
  // 3 * 6 + 1 = 19.
  if (levels > 0 && numBands > NumBands(levels)) mBandsToJustify = std::max(mBandsToJustify, numBands);
  return result;
}

int HeaderReader::Finish() {
  // Comes first, so that CheckTileGrid below sees a SIZ that was really read.
  if (mHeader.isMain && !(mHasSIZ && mHeader.hasCOD && mHeader.hasQCD)) return kJP2KBadHeader;
  const int levels = MostLevels();
  if (mBandsToJustify > NumBands(levels)) return kJP2KBadHeader;
  CompleteComponentRecords(levels);
  return mHeader.isMain ? CheckTileGrid(*mHeader.siz) : kJP2KOk;
}

int HeaderReader::MostLevels() const {
  int levels = DefaultLevels();
  for (int i = 0; i < mHeader.numCOCs; ++i) levels = std::max(levels, mHeader.cocs[i].levels);
  return levels;
}

void HeaderReader::CompleteComponentRecords(int levels) {
  // All quantization records get the largest level count, not that of their own component.
  mHeader.qcd->levels = levels;
  for (int i = 0; i < mHeader.numQCCs; ++i) mHeader.qccs[i].levels = levels;

  const __codingparams__& cod = *mHeader.cod;
  // Done at the end because a COC may precede the COD whose values it shares. In a tile-part
  // header without COD, the values are those the tile already had.
  for (int i = 0; i < mHeader.numCOCs; ++i) {
    __codingparams__& coc = mHeader.cocs[i];
    coc.useSOP = cod.useSOP;
    coc.useEPH = cod.useEPH;
    coc.progressionOrder = cod.progressionOrder;
    coc.layers = cod.layers;
    coc.componentTransform = cod.componentTransform;
  }
}

}  // namespace

int ReadHeader(__JP2KTileComponentHdr__* header, JP2KCStmCache* cache, uint32_t* tilePartLength) {
  return HeaderReader(*header, cache, tilePartLength).Read();
}

int SkipMarkerSegment(JP2KCStmCache* cache, unsigned int marker) {
  // Markers start with the byte 0xFF, so a smaller value means that the reader is no longer at a
  // marker.
  if (marker < kFirstMarker) return kJP2KBadHeader;
  // Nothing more is consumed here: a bare marker has no length, and the next two bytes already
  // belong to the next marker.
  if (marker >= kFirstBareMarker && marker <= kLastBareMarker) return kJP2KOk;
  Segment segment(cache);
  segment.SkipRest();
  return segment.IsIntact() ? kJP2KOk : kJP2KBadHeader;
}

int ReadSopMarkerSegment(JP2KCStmCache* cache) { return TakeOptionalMarker(cache, kMarkerSOP, kSopSegmentSize); }

int ReadEPHMarker(JP2KCStmCache* cache) { return TakeOptionalMarker(cache, kMarkerEPH, kMarkerSize); }
