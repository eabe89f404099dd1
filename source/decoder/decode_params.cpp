/*
 * Keeps, for a unit of an image, pointers to its coding, quantisation and progression records,
 * each paired with a flag that tells a private copy from a borrowed record. Sharing drops the
 * private copy and borrows the parent's pointer; owning builds a copy and swaps it in through
 * Replace. Borrowed records are not counted, so the parent must outlive the borrower and must not
 * replace a record that is still borrowed.
 */
#include "decoder/decode_params.h"

#include <algorithm>
#include <utility>

#include "base/memory.h"
#include "base/scope_guards.h"
#include "jp2k/result.h"
#include "tier1/state_plane.h"

namespace {

// Frees only an owned record; a borrowed one is merely forgotten. Both variables are reset, so a
// second call does nothing.
template <class Record>
void Disown(Record*& record, bool& owned, void (*freeArrays)(Record*)) {
  if (owned) {
    freeArrays(record);
    Release(record);
  }
  record = nullptr;
  owned = false;
}

// Replaces a record with one that `fill` has completed, so that a failure changes nothing.
template <class Record, class Fill>
void Replace(Record*& record, bool& owned, void (*freeArrays)(Record*), Fill fill) {
  auto* other = NewZeroed<Record>();
  bool ownsOther = true;
  ScopeExit dropOther([&] { Disown(other, ownsOther, freeArrays); });
  // The old record stays in place while this runs, so `fill` may read it, and a throw leaves
  // dropOther to free the unfinished copy. After the swaps the same guard holds the old record and
  // frees it if it was owned.
  fill(other);
  std::swap(record, other);
  std::swap(owned, ownsOther);
}

void CopyProgressions(const __progressionorderparams__& from, __progressionorderparams__* to, int first) {
  std::copy_n(from.resolutionStarts, from.count, to->resolutionStarts + first);
  std::copy_n(from.componentStarts, from.count, to->componentStarts + first);
  std::copy_n(from.layerEnds, from.count, to->layerEnds + first);
  std::copy_n(from.resolutionEnds, from.count, to->resolutionEnds + first);
  std::copy_n(from.componentEnds, from.count, to->componentEnds + first);
  std::copy_n(from.orders, from.count, to->orders + first);
}

}  // namespace

int JP2KDecodeParams::InitJP2KDecodeParams(int tileIndex, int componentIndex, JP2KGeomUnit geometryUnit) {
  tile = tileIndex;
  component = componentIndex;
  unit = geometryUnit;
  return kJP2KOk;
}

void JP2KDecodeParams::FreeJP2KDecodeParams() {
  // Must come before the coding record goes: without one the call returns early and the planes
  // would stay.
  FreeConstantCodeBlkStates(this);
  Disown(coding, ownsCoding, FreeCp);
  Disown(quantization, ownsQuantization, FreeQp);
  Disown(progressions, ownsProgressions, FreePO);
}

void JP2KDecodeParams::InheritFrom(const JP2KDecodeParams& parent) {
  // Frees through the old allocatorA, so it has to precede the new allocator pointers.
  FreeJP2KDecodeParams();
  allocatorA = parent.allocatorA;
  allocatorB = parent.allocatorB;
  coding = parent.coding;
  quantization = parent.quantization;
  progressions = parent.progressions;
  roiShift = parent.roiShift;
  reshaped = false;
}

void JP2KDecodeParams::ShareCoding(const JP2KDecodeParams& parent) {
  Disown(coding, ownsCoding, FreeCp);
  coding = parent.coding;
}

void JP2KDecodeParams::ShareQuantization(const JP2KDecodeParams& parent) {
  Disown(quantization, ownsQuantization, FreeQp);
  quantization = parent.quantization;
}

void JP2KDecodeParams::OwnCoding(const __codingparams__& source) {
  Replace(coding, ownsCoding, FreeCp, [&](__codingparams__* copy) { CloneCp(copy, &source); });
}

void JP2KDecodeParams::OwnQuantization(const __quantizationparams__& source) {
  Replace(quantization, ownsQuantization, FreeQp, [&](__quantizationparams__* copy) { CloneQp(copy, &source); });
}

void JP2KDecodeParams::AddProgressions(const __progressionorderparams__& added) {
  Replace(progressions, ownsProgressions, FreePO, [&](__progressionorderparams__* table) {
    // Runs before the swap, so it still speaks of the old table. With 2 own entries and 3 added,
    // the new table has 5: the old ones at 0 and 1, the new ones from 2 on.
    if (!ownsProgressions) {
      ClonePO(table, &added);
      return;
    }
    table->kind = added.kind;
    InitPO(table, progressions->count + added.count);
    CopyProgressions(*progressions, table, 0);
    CopyProgressions(added, table, progressions->count);
  });
}

int InitializeConstantCblkStates(JP2KDecodeParams* params) {
  for (StatePlane** plane : {&params->snapshot, &params->visited}) {
    if (*plane == nullptr) *plane = NewZeroed<StatePlane>(1, params->allocatorA);
    // Tested apart from the pointer, so a plane object whose storage was never made is completed
    // on the next call.
    if (!(*plane)->IsAllocated()) (*plane)->InitStatePlane(*params->coding, params->allocatorA);
  }
  return kJP2KOk;
}

int FreeConstantCodeBlkStates(JP2KDecodeParams* params) {
  if (params == nullptr) return kJP2KOk;
  if (params->coding == nullptr) return kJP2KInvalidArgument;
  Destroy(params->snapshot, params->allocatorA);
  Destroy(params->visited, params->allocatorA);
  return kJP2KOk;
}
