/*
 * Creates, copies and frees the records that a codestream header is parsed into. A record owns its
 * arrays, so each kind has a clone that copies deeply and a free function that releases the arrays
 * but not the record itself, which lets the same function serve both single records and entries of
 * an array. Clones overwrite their target without freeing it, so a target that holds arrays must
 * be freed first.
 */
#include "markers/header_records.h"

#include <algorithm>

#include "base/memory.h"
#include "jp2k/result.h"

namespace {

constexpr int kDefaultScope = 1;

// A missing table becomes a zeroed one, so a clone has all its tables even if the source had none.
int* NewCopyOrZeros(const int* source, int count) {
  return source != nullptr ? NewCopy(source, count) : NewZeroed<int>(count);
}

void FreeCodingRecords(__JP2KTileComponentHdr__* header) {
  FreeCp(header->cod);
  Release(header->cod);
  // The entries' own arrays go first, while the count and the array are still there to reach them.
  for (int i = 0; i < header->numCOCs; ++i) FreeCp(&header->cocs[i]);
  Release(header->cocs);
  header->numCOCs = 0;
}

void FreeQuantizationRecords(__JP2KTileComponentHdr__* header) {
  FreeQp(header->qcd);
  Release(header->qcd);
  for (int i = 0; i < header->numQCCs; ++i) FreeQp(&header->qccs[i]);
  Release(header->qccs);
  header->numQCCs = 0;
}

void FreeComponentRecords(__JP2KTileComponentHdr__* header) {
  // The factor arrays can be reached only through `siz`, so they are released before it.
  if (header->siz != nullptr) {
    Release(header->siz->XRsiz);
    Release(header->siz->YRsiz);
  }
  Release(header->siz);
  Release(header->isSigned);
  Release(header->bitDepths);
  Release(header->regions);
}

}  // namespace

// Expects a zeroed record: fields not set here, such as numCOCs and the regions, keep their
// values, and FreeJP2KTileComponentHdr reads them later.
int InitializeJP2KTileComponentHdr(__JP2KTileComponentHdr__* header, bool isMain) {
  header->isMain = isMain;
  header->cod = NewZeroed<__codingparams__>();
  header->cod->scope = kDefaultScope;
  header->qcd = NewZeroed<__quantizationparams__>();
  header->qcd->scope = kDefaultScope;
  // Sized for the whole band table, whatever the number of levels turns out to be.
  header->qcd->exponents = NewZeroed<int>(kBandTableSize);
  header->qcd->mantissas = NewZeroed<int>(kBandTableSize);
  header->poc = NewZeroed<__progressionorderparams__>();
  header->poc->kind = isMain ? kPocOfMainHeader : kPocOfTilePart;
  header->siz = NewZeroed<__sizparams__>();
  return kJP2KOk;
}

// Releases everything that the record owns, the comment included, but not the record itself.
int FreeJP2KTileComponentHdr(__JP2KTileComponentHdr__* header) {
  if (header == nullptr) return kJP2KOk;
  FreeCodingRecords(header);
  FreeQuantizationRecords(header);
  FreeComponentRecords(header);
  FreePO(header->poc);
  Release(header->poc);
  Release(header->comment);
  return kJP2KOk;
}

int CloneCp(__codingparams__* to, const __codingparams__* from) {
  if (to == nullptr || from == nullptr) return kJP2KInvalidArgument;
  *to = *from;
  // The plain copy has left `to` with the source's pointers. They are cleared before anything is
  // allocated, so that if an allocation throws, freeing `to` cannot release the source's arrays.
  to->exponents = to->mantissas = to->precinctWidthExps = to->precinctHeightExps = nullptr;
  to->exponents = NewCopyOrZeros(from->exponents, NumBands(from->levels));
  to->mantissas = NewCopyOrZeros(from->mantissas, NumBands(from->levels));
  // There is one precinct size for each resolution, which is one more than the levels: 5 levels
  // need 6 entries.
  to->precinctWidthExps = NewCopyOrZeros(from->precinctWidthExps, from->levels + 1);
  to->precinctHeightExps = NewCopyOrZeros(from->precinctHeightExps, from->levels + 1);
  return kJP2KOk;
}

// The whole table is copied, because the levels of a component may come from a segment in another header.
int CloneQp(__quantizationparams__* to, const __quantizationparams__* from) {
  if (to == nullptr || from == nullptr) return kJP2KInvalidArgument;
  *to = *from;
  // Cleared first for the same reason as in CloneCp.
  to->exponents = to->mantissas = nullptr;
  to->exponents = NewCopyOrZeros(from->exponents, kBandTableSize);
  to->mantissas = NewCopyOrZeros(from->mantissas, kBandTableSize);
  return kJP2KOk;
}

int ClonePO(__progressionorderparams__* to, const __progressionorderparams__* from) {
  if (to == nullptr || from == nullptr) return kJP2KInvalidArgument;
  *to = {};
  to->kind = from->kind;
  // A source without entries gives an empty record that keeps only its kind, and this counts as
  // success.
  if (!from->inUse || from->count < 1) return kJP2KOk;

  InitPO(to, from->count);
  std::copy_n(from->resolutionStarts, from->count, to->resolutionStarts);
  std::copy_n(from->componentStarts, from->count, to->componentStarts);
  std::copy_n(from->layerEnds, from->count, to->layerEnds);
  std::copy_n(from->resolutionEnds, from->count, to->resolutionEnds);
  std::copy_n(from->componentEnds, from->count, to->componentEnds);
  std::copy_n(from->orders, from->count, to->orders);
  return kJP2KOk;
}

// Leaves `kind` as it is, and does not release arrays from an earlier call.
int InitPO(__progressionorderparams__* poc, int count) {
  if (poc == nullptr) return kJP2KInvalidArgument;
  // Set before the allocations, because FreePO skips a record that is not in use: if one of them
  // throws, the arrays made so far can still be released.
  poc->inUse = true;
  poc->resolutionStarts = NewZeroed<uint8_t>(count);
  poc->componentStarts = NewZeroed<uint16_t>(count);
  poc->layerEnds = NewZeroed<uint16_t>(count);
  poc->resolutionEnds = NewZeroed<uint8_t>(count);
  poc->componentEnds = NewZeroed<uint16_t>(count);
  poc->orders = NewZeroed<uint8_t>(count);
  poc->count = count;
  return kJP2KOk;
}

void FreeCp(__codingparams__* coding) {
  if (coding == nullptr) return;
  Release(coding->exponents);
  Release(coding->mantissas);
  Release(coding->precinctWidthExps);
  Release(coding->precinctHeightExps);
}

void FreeQp(__quantizationparams__* quantization) {
  if (quantization == nullptr) return;
  Release(quantization->exponents);
  Release(quantization->mantissas);
}

void FreePO(__progressionorderparams__* poc) {
  if (poc == nullptr || !poc->inUse) return;
  Release(poc->resolutionStarts);
  Release(poc->componentStarts);
  Release(poc->layerEnds);
  Release(poc->resolutionEnds);
  Release(poc->componentEnds);
  Release(poc->orders);
  poc->count = 0;
  // With the flag cleared, a second call does nothing, and InitPO may fill the record again.
  poc->inUse = false;
}
