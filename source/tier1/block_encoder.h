// Codes the bit-planes of a code-block with the three coding passes (ISO/IEC 15444-1 Annex D).
//
// Of the code-block styles, context reset, termination after each pass and segmentation symbols have an effect. All
// planes have one word for each column, so a code-block has at most 32 rows. Only a sink that cannot grow throws.
#pragma once

#include <cstdint>

#include "tier1/sig_plane.h"

class JP2KArithEncoder;
struct __codingparams__;

// Codes bit-plane `plane`: with the cleanup pass alone if it is the first, else with all three passes.
//
// `signs` and `errors`, which starts as the values, come from ExtractSignPlane, and `bitPlanes` from SliceBitPlanes.
// The other planes start as zeros; after each call the caller clears `visited` and copies `significance` into
// `snapshot`. The caller also starts the codeword, anew for each call if every pass is terminated, and else terminates
// it at last.
//
// Each pass fills one entry of `truncationPoints`, with a count of the sink's bytes that is enough to decode it; and,
// unless `errors` is null, one of `distortions`, with the distortion that remains. A decoder is taken to put a
// coefficient known down to bit-plane p at `offset` * (2^p - 1) above the bits that it has.
void DoEBCOTCodingPasses(const __jp2ksigplane32__* signs, const uint32_t* const* bitPlanes,
                         __jp2ksigplane32__* significance, const __jp2ksigplane32__* snapshot,
                         __jp2ksigplane32__* /*significantSigns*/, __jp2ksigplane32__* refined,
                         __jp2ksigplane32__* visited, const unsigned int* significanceTable,
                         const unsigned int* signTable, int plane, bool isFirstPlane, int stride, int width, int height,
                         const __codingparams__* coding, double* distortions, int* truncationPoints,
                         float* const* errors, float weight, float step, float offset, JP2KArithEncoder* /*unused*/,
                         JP2KArithEncoder* mq, JP2KArithEncoder* /*unused*/);

// The single passes. `significanceTable` is one of the three tables of context_tables.h, and names the rule by which
// contexts are formed. Unless `errors` is null they update it and leave its sum of squares in `squaredError`.
void doSigProp(const __jp2ksigplane32__* signs, const uint32_t* const* bitPlanes, __jp2ksigplane32__* significance,
               __jp2ksigplane32__* /*significantSigns*/, __jp2ksigplane32__* visited,
               const unsigned int* significanceTable, const unsigned int* /*signTable*/, int plane, int /*stride*/,
               int width, int height, double* squaredError, float* const* errors, float twiceOffset,
               JP2KArithEncoder* mq);
void doMagRef(const uint32_t* const* bitPlanes, __jp2ksigplane32__* significance, const __jp2ksigplane32__* snapshot,
              __jp2ksigplane32__* refined, __jp2ksigplane32__* visited, const unsigned int* significanceTable,
              const unsigned int* /*signTable*/, int plane, int /*stride*/, int width, int height, double* squaredError,
              float* const* errors, float twiceOffset, JP2KArithEncoder* mq);
void doCleanUp(const __jp2ksigplane32__* signs, const uint32_t* const* bitPlanes, __jp2ksigplane32__* significance,
               __jp2ksigplane32__* /*significantSigns*/, __jp2ksigplane32__* visited,
               const unsigned int* significanceTable, const unsigned int* /*signTable*/, int plane, int /*stride*/,
               int width, int height, double* squaredError, float* const* errors, float twiceOffset,
               JP2KArithEncoder* mq);

// Codes the segmentation symbol, if the style has one.
void EncodeSegMark(const __codingparams__* coding, JP2KArithEncoder* mq);

// Whether the code-block prepared last holds samples of a region that was shifted up.
bool HoldsShiftedRegion(const __codingparams__& coding);
