/*
 * Creates, fills, clones and destroys the encode and decode option records. Creation only zeroes a
 * record; defaults come from a separate call. The calls that fill a record go through Fill, which
 * answers kJP2KInvalidArgument when a required record is null.
 */
#include "api/guard.h"
#include "base/memory.h"
#include "options/options.h"

namespace {

// The status of an operation that fills a record. `complete` says whether it was given every record that it needs.
template <class Operation>
int Fill(bool complete, Operation operation) {
  // Tested before the operation runs, since the operation works through these pointers.
  if (!complete) return kJP2KInvalidArgument;
  return StatusOf([&] {
    operation();
    // The operation returns nothing that is looked at, so it can report a failure only by
    // throwing.
    return kJP2KOk;
  });
}

}  // namespace

JP2KEncOpt* JP2KEncOptCreate() {
  return NullOnFailure([] { return NewZeroed<JP2KEncOpt>(); });
}

int JP2KEncOptInitToDefaults(JP2KEncOpt* options, int width, int height, int tileWidth, int tileHeight,
                             int numComponents, int bitDepth) {
  return Fill(options != nullptr,
              [&] { InitEncOptToDefaults(options, width, height, tileWidth, tileHeight, numComponents, bitDepth); });
}

int JP2KEncOptInitToDefaultsUsingImageGeometry(JP2KEncOpt* options, const IJP2KImageGeometry* geometry) {
  // Only the record to fill is tested here; a null `geometry` goes on to InitEncOptToDefaults.
  return Fill(options != nullptr, [&] { InitEncOptToDefaults(options, geometry); });
}

int JP2KEncOptClone(JP2KEncOpt* options, const JP2KEncOpt* source) {
  return Fill(options != nullptr && source != nullptr, [&] { CloneEncOpt(options, source); });
}

IJP2KImageGeometry* JP2KEncOptGetGeomParams(const JP2KEncOpt* options) {
  // The record's own pointer, not a copy: changes made through it show in the record.
  return options != nullptr ? options->geometry : nullptr;
}

int JP2KEncOptDestroy(JP2KEncOpt* options) {
  DestroyEncOpt(options);
  return kJP2KOk;
}

JP2KDecOpt* JP2KDecOptCreate() {
  return NullOnFailure([] { return NewZeroed<JP2KDecOpt>(); });
}

int JP2KDecOptInitToDefaults(JP2KDecOpt* options) {
  return Fill(options != nullptr, [&] { InitDecOptToDefaults(options); });
}

int JP2KDecOptClone(JP2KDecOpt* options, const JP2KDecOpt* source) {
  return Fill(options != nullptr && source != nullptr, [&] { CloneDecOpt(options, source); });
}

int JP2KDecOptDestroy(JP2KDecOpt* options) {
  DestroyDecOpt(options);
  return kJP2KOk;
}
