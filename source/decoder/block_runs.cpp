#include "decoder/block_runs.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/scope_guards.h"
#include "decoder/coding_passes.h"
#include "stream/bit_reader.h"
#include "tier1/context_tables.h"
#include "tier1/mq_decoder.h"
#include "tier1/state_plane.h"
#include "transform/step_sizes.h"

// All that a code-block carries from one run to the next, besides its coefficients.
struct BlockResumeState {
  void InitBlockResumeState(const __codingparams__& coding) {
    for (StatePlane* plane : {&significance, &sign, &refinement}) plane->InitStatePlane(coding, nullptr);
    mq.AllocateContextBuffer(kLog2ContextCount, nullptr);
  }

  void CopyFrom(const BlockResumeState& from, int height) {
    significance.CopyFrom(from.significance, height);
    sign.CopyFrom(from.sign, height);
    refinement.CopyFrom(from.refinement, height);
    mq.SetContextBuffer(from.mq.GetContextBuffer());
    mq.mC = from.mq.mC;
    mq.mA = from.mq.mA;
    mq.mB = from.mq.mB;
    mq.mCT = from.mq.mCT;
  }

  void Die() {
    for (StatePlane* plane : {&significance, &sign, &refinement}) plane->Die();
    mq.FreeContextBuffer(nullptr);
  }

  StatePlane significance;
  StatePlane sign;
  StatePlane refinement;
  JP2KArithDecoder mq;
};

namespace {

constexpr float kIrreversibleBias = 0.5F;
// Between runs a magnitude and its offset rest in a float, which must hold them exactly.
constexpr int kMaxResumableBitPlanes = 22;
// A resume state takes three bits for each sample, and this much besides.
constexpr int kResumeStateOverhead = 256;
// The most bit-planes into which the encoder fits a region of interest and its background.
constexpr int kMaxShiftedPlanes = 31;

// The next passes of a code-block, with their segments laid out for the block decoder.
class PassRun {
 public:
  // `length` counts all the bytes at hand, which a single codeword may read.
  PassRun(const __codeblkdecinfo__& block, const CodeBlkSite& site, int numPasses, int length);
  PassRun(const PassRun&) = delete;

  BlockDecodeJob job;
  int firstSegmentLength;
  int totalLength;

 private:
  void MeasureSegments(const int* passLengths, int firstPass);

  int mLengths[kMaxCodingPasses];
};

PassRun::PassRun(const __codeblkdecinfo__& block, const CodeBlkSite& site, int numPasses, int length)
    : job{}, firstSegmentLength(length), totalLength(length) {
  job.width = site.width;
  job.height = site.height;
  job.coding = site.params->coding;
  job.significanceTable = SignificanceTableFor(OrientationOfBand(site.band));
  job.signTable = SignContext.data();
  job.numBitPlanes = block.bitPlanes;
  job.numPasses = numPasses;
  job.bias = job.coding->irreversible ? kIrreversibleBias : 0;
  job.running = job.reconstruction = site.samples;
  job.stride = site.stride;
  if (HasSeveralSegments(*job.coding)) MeasureSegments(block.passLengths, block.decodedPasses);
}

// Layers may have cut a segment into pieces, whose lengths stand at different passes.
void PassRun::MeasureSegments(const int* passLengths, int firstPass) {
  totalLength = 0;
  int segmentStart = 0;
  for (int i = 0; i < job.numPasses; ++i) {
    totalLength += passLengths[firstPass + i];
    mLengths[i] = 0;
    if (i + 1 < job.numPasses && !EndsSegment(*job.coding, firstPass + i)) continue;
    mLengths[i] = totalLength - std::exchange(segmentStart, totalLength);
    if (job.segmentLengths == nullptr) {
      firstSegmentLength = mLengths[i];
      job.segmentLengths = &mLengths[i + 1];
    }
  }
}

// Decodes a run from the block's resume state. Returns the bytes that it has taken of its first segment.
int Resume(const __codeblkdecinfo__& block, const CodeBlkSite& site, const PassRun& run, const uint8_t* bytes) {
  BlockResumeState& state = *block.state;
  JP2KDecodeParams& params = *site.params;
  InitializeConstantCblkStates(&params);

  JP2KDecDataMgr source{};
  source.InitDecoder(bytes, run.firstSegmentLength);
  state.mq.AssignDecoder(&source);
  const int firstPass = FindNumPassesDecoded(&block);
  const bool beginsSegment = firstPass == 0 || EndsSegment(*params.coding, firstPass - 1);
  if (beginsSegment && !IsRawPass(*params.coding, firstPass)) state.mq.InitArithDecoder();

  int bitPlane = block.bitPlanes - 1 - CeilDiv(firstPass, kPassesPerBitPlane);
  int passType = FindNextPassType(&block);
  const BlockStatePlanes planes{&state.significance, &state.sign, &state.refinement, params.snapshot, params.visited};
  ResumeBlockDecode(run.job, planes, &bitPlane, &passType, &state.mq);
  state.mq.AssignDecoder(nullptr);
  return static_cast<int>(source.GetCurrDecodePtr() - bytes);
}

void CopyRows(const float* from, int fromStride, float* to, int toStride, const CodeBlkSite& site) {
  for (ptrdiff_t y = 0; y < site.height; ++y) std::copy_n(from + y * fromStride, site.width, to + y * toStride);
}

// Nothing in the headers bounds the bytes that some passes of an unterminated codeword need. A run that has taken all
// the bytes at hand may have mistaken their end for the codeword's, so it is taken back.
int ResumeOnTrial(__codeblkdecinfo__* block, const CodeBlkSite& site, const PassRun& run, const uint8_t* bytes) {
  Scoped<BlockResumeState> stateBefore;
  stateBefore.InitBlockResumeState(*site.params->coding);
  stateBefore.CopyFrom(*block->state, site.height);
  const ScratchArray<float> samplesBefore(site.width * site.height, kUncleared);
  CopyRows(site.samples, site.stride, samplesBefore.data(), site.width, site);

  const int taken = Resume(*block, site, run, bytes);
  if (taken < run.totalLength) return taken;
  block->state->CopyFrom(stateBefore, site.height);
  CopyRows(samplesBefore.data(), site.width, site.samples, site.stride, site);
  block->waitsForAllBytes = true;
  return 0;
}

bool EarlyRunPays(const __codeblkdecinfo__& block, const CodeBlkSite& site) {
  const __codingparams__& coding = *site.params->coding;
  const int stateSize = (3 << (coding.codeBlockWidthExp + coding.codeBlockHeightExp)) / 8 + kResumeStateOverhead;
  return block.leftoverLength > stateSize;
}

// ISO/IEC 15444-1 H.1.
void UndoRoiShift(const CodeBlkSite& site) {
  const JP2KDecodeParams& params = *site.params;
  const int shift = params.roiShift;
  const int maxPlanes =
      FindMaxMb(params.quantization->exponents, params.quantization->guardBits, params.coding->levels);
  // Where the shift had to be cut short, the encoder has dropped as many planes of the background.
  const int dropped = shift < maxPlanes && shift + maxPlanes == kMaxShiftedPlanes ? maxPlanes - shift : 0;
  const int backgroundPlanes = std::min(MagnitudePlanesOf(params, site.band) - dropped, shift);

  // A power of two, because a float may not hold the number below it.
  const float leastOfRegion = std::ldexp(1.0F, backgroundPlanes);
  const float regionScale = std::ldexp(1.0F, -shift);
  const float backgroundScale = std::ldexp(1.0F, dropped);
  for (ptrdiff_t y = 0; y < site.height; ++y) {
    float* row = site.samples + y * site.stride;
    for (int x = 0; x < site.width; ++x) row[x] *= std::abs(row[x]) >= leastOfRegion ? regionScale : backgroundScale;
  }
}

}  // namespace

int DecodeEarlyRun(__codeblkdecinfo__* block, const CodeBlkSite& site, int numPasses) {
  if (block->waitsForAllBytes || block->bitPlanes > kMaxResumableBitPlanes || !EarlyRunPays(*block, site)) return 0;
  const __codingparams__& coding = *site.params->coding;
  if (block->state == nullptr) {
    block->state = NewZeroed<BlockResumeState>();
    block->state->InitBlockResumeState(coding);
  }

  const PassRun run(*block, site, numPasses, block->leftoverLength);
  const uint8_t* bytes = LeftoverBytes(*block);
  int consumed = run.totalLength;
  if (HasSeveralSegments(coding)) {
    Resume(*block, site, run, bytes);
  } else {
    consumed = ResumeOnTrial(block, site, run, bytes);
    if (block->waitsForAllBytes) return 0;
  }
  block->pendingPasses -= numPasses;
  block->decodedPasses += numPasses;
  return consumed;
}

void DecodeLastRun(__codeblkdecinfo__* block, const CodeBlkSite& site, const uint8_t* bytes, int length) {
  if (block->pendingPasses != 0) {
    const PassRun run(*block, site, block->pendingPasses, length);
    if (block->decodedPasses == 0) {
      DecodeWholeBlock(run.job, bytes, run.firstSegmentLength);
    } else {
      Resume(*block, site, run, bytes);
    }
  }
  if (site.params->roiShift != 0) UndoRoiShift(site);
}

void FreeResumeState(__codeblkdecinfo__* block) { Destroy(block->state); }

int MagnitudePlanesOf(const JP2KDecodeParams& params, int band) {
  const int levelIndex = std::max(0, ResolutionOfBand(band) - 1);
  return FindMb(params.quantization->exponents, params.quantization->guardBits, levelIndex, OrientationOfBand(band));
}
