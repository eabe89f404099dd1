// Applies tile-part headers, by the precedence of ISO/IEC 15444-1 A.6: the tile's segments for a component, the tile's
// defaults, the main header's segments for a component, the main header's defaults.
#include <algorithm>
#include <tuple>
#include <utility>

#include "base/scope_guards.h"
#include "decoder/decode_tree.h"
#include "decoder/packet_iterator.h"
#include "decoder/tile.h"
#include "image/image.h"
#include "markers/marker_reader.h"

namespace {

[[noreturn]] void Refuse(int code, int line) { ThrowError(code, {kOriginImageMap, line}, kJP2KSeverityLocal); }

// The reader checks a header against the tile's defaults, and completes COC and QCC from them.
void PrepareHeader(__JP2KTileComponentHdr__* header, const JP2KDecodeParams& defaults, int numComponents) {
  InitializeJP2KTileComponentHdr(header, /*isMain=*/false);
  header->numComponents = numComponents;
  FreeCp(header->cod);
  CloneCp(header->cod, defaults.coding);
  FreeQp(header->qcd);
  CloneQp(header->qcd, defaults.quantization);
}

// Whether packets that were read under one record mean the same under the other.
bool CodeAlike(const __codingparams__& a, const __codingparams__& b) {
  const auto style = [](const __codingparams__& coding) {
    return std::tie(coding.levels, coding.irreversible, coding.codeBlockWidthExp, coding.codeBlockHeightExp,
                    coding.bypass, coding.resetContexts, coding.terminateEachPass, coding.verticallyCausal,
                    coding.segmentationSymbols);
  };
  const int count = a.levels + 1;
  return style(a) == style(b) && std::equal(a.precinctWidthExps, a.precinctWidthExps + count, b.precinctWidthExps) &&
         std::equal(a.precinctHeightExps, a.precinctHeightExps + count, b.precinctHeightExps);
}

bool HasReadPackets(const IJP2KTileComponent& component) {
  const JP2KResolution* resolutions = component.mResolutions;
  return std::any_of(resolutions, resolutions + component.GetDecodeParams()->coding->levels + 1,
                     [](const JP2KResolution& resolution) { return resolution.mNumPacketsRead != 0; });
}

}  // namespace

int JP2KTile::ReadHdrAndInit(JP2KCStmCache* cache) {
  __JP2KTileComponentHdr__ header{};
  ScopeExit freeHeader([&] { FreeJP2KTileComponentHdr(&header); });
  PrepareHeader(&header, mLastTilePartIndex < 0 ? *Image().mMainDecodeParams : *mTileParams, mNumComps);
  uint32_t length = 0;
  if (const int result = ReadHeader(&header, cache, &length); result != kJP2KOk) Refuse(result, __LINE__);

  mTPsot = header.tilePartIndex;
  mTNsot = header.numTileParts;
  if (mTPsot > mLastTilePartIndex + 1) Refuse(kJP2KTilePartOrder, __LINE__);
  if (mTPsot == 0) {
    StartAfresh();
    ApplyDefaultSegments(header);
  } else {
    if (header.hasQCD) Refuse(kJP2KMisplacedQCD, __LINE__);
    if (header.hasCOD) Refuse(kJP2KMisplacedCOD, __LINE__);
    MakeWayForCodingChanges(header);
  }
  ApplyComponentSegments(
      header, [&](int component) -> auto& { return *mComps[component]->GetDecodeParams(); });
  if (header.hasPOC) ApplyProgressions(*header.poc);
  mLastTilePartIndex = mTPsot;
  return kJP2KOk;
}

void JP2KTile::StartAfresh() {
  FreeDataStructs();
  for (int component = 0; component < mNumComps; ++component) {
    mComps[component]->GetDecodeParams()->InheritFrom(Image().mComponentDecodeParams[component]);
  }
  mTileParams->InheritFrom(*Image().mMainDecodeParams);
  mProgression = 0;
  mDamaged = false;
  mResumable = true;
}

void JP2KTile::ApplyDefaultSegments(const __JP2KTileComponentHdr__& header) {
  if (header.hasQCD) mTileParams->OwnQuantization(*header.qcd);
  if (header.hasCOD) mTileParams->OwnCoding(*header.cod);
  for (IJP2KTileComponent* component : *this) {
    if (header.hasQCD) component->GetDecodeParams()->ShareQuantization(*mTileParams);
    if (header.hasCOD) component->GetDecodeParams()->ShareCoding(*mTileParams);
  }
}

// A COC in a later tile-part can reshape a component whose packets have yet to begin: its tree is built again, and
// so are the slots of a strip. Once is enough for any real file, and a few bytes must not buy that work over and over.
void JP2KTile::MakeWayForCodingChanges(const __JP2KTileComponentHdr__& header) {
  for (int i = 0; i < header.numCOCs; ++i) {
    IJP2KTileComponent* component = mComps[header.cocs[i].component];
    if (!component->HasDecodeTree() || CodeAlike(header.cocs[i], *component->GetDecodeParams()->coding)) continue;
    const bool wasReshaped = std::exchange(component->GetDecodeParams()->reshaped, true);
    if (wasReshaped || HasReadPackets(*component)) Refuse(kJP2KNotSupported, __LINE__);
    component->FreeCachedData();
    component->FreeDecodeTree();
  }
}

void JP2KTile::ApplyProgressions(const __progressionorderparams__& progressions) {
  if (!mTileParams->ownsProgressions) RestartProgressions(this);
  mTileParams->AddProgressions(progressions);
}
