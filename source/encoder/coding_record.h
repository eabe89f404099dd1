// The coding parameters that the block coder, the packet headers and the COD segment must all agree on.
#pragma once

#include "jp2k/options.h"
#include "markers/header_records.h"

// Bypass, vertically causal contexts, predictable termination and precincts are left out, whatever the options say:
// the encoder does none of them.
inline __codingparams__ MakeCodingRecord(const JP2KEncOpt& options) {
  __codingparams__ coding{};
  coding.resetContexts = options.resetContexts != 0;
  coding.terminateEachPass = options.terminateEachPass != 0;
  coding.segmentationSymbols = options.segmentationSymbols != 0;
  coding.useSOP = options.useSOP != 0;
  coding.useEPH = options.useEPH != 0;
  coding.precinctWidthExp = kMaxPrecinctExp;
  coding.precinctHeightExp = kMaxPrecinctExp;
  coding.codeBlockWidthExp = options.codeBlockWidthExp;
  coding.codeBlockHeightExp = options.codeBlockHeightExp;
  coding.levels = options.levels;
  coding.irreversible = options.irreversible;
  coding.layers = options.layers;
  coding.noRateAllocation = options.rateMode == kJP2KRateNone;
  return coding;
}
