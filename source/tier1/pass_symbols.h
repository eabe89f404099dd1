// Turns a coding pass into the symbols that the MQ encoder codes (ISO/IEC 15444-1 D.3).
//
// An encoder knows every bit beforehand, so it need not scan sample by sample: which samples a pass codes, and in which
// contexts, is worked out for whole columns and only then put into scan order.
#pragma once

#include <cstdint>

#include "tier1/column_contexts.h"

// One bit-plane of a code-block and the state that its passes keep. Each pointer addresses the word of column 0; the
// signs and the significance have a column of zeros on either side.
struct BitPlaneColumns {
  int width;   // At most 1024, and with the height rounded up to whole stripes at most 4096 samples.
  int height;  // At most 32.
  ContextRule rule;
  const uint32_t* bits;
  const uint32_t* signs;
  uint32_t* significant;
  uint32_t* visited;
};

// What a pass has yielded. It lies in the one workspace of the process, and holds until the next pass.
struct PassSymbols {
  const uint8_t* symbols;  // MqSymbol values.
  int count;
  const uint32_t* settled;  // For each column, the significant samples whose bit the pass has told.
};

// Each also brings the state up to date. The refinement pass reads neither the rule nor the signs. `plane` is taken by
// value so that no store can seem to change it.
PassSymbols ModelSignificancePass(BitPlaneColumns plane);
PassSymbols ModelRefinementPass(BitPlaneColumns plane, const uint32_t* significantBefore, uint32_t* refined);
PassSymbols ModelCleanupPass(BitPlaneColumns plane);
