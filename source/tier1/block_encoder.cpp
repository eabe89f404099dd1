/*
 * Codes one bit-plane of a code-block. Each pass is first modelled as a list of symbols over
 * column words, the list then goes to the arithmetic coder, and after that the errors of the
 * samples that the pass settled are brought up to date. The passes share the significance and
 * visited planes, the errors and the coder with its contexts, so they must run in the order
 * significance, refinement, cleanup. After each pass a recorder stores how many bytes a decoder
 * needs up to there and how much distortion is left.
 */
#include "tier1/block_encoder.h"

#include <bitset>

#include "markers/header_records.h"
#include "stream/bit_writer.h"
#include "tier1/block_distortion.h"
#include "tier1/block_preparation.h"
#include "tier1/context_tables.h"
#include "tier1/mq_encoder.h"
#include "tier1/pass_symbols.h"

namespace {

// Skips the word ahead of column 0, which is there so that a neighbour lookup can read column -1.
// Null stays null, since doMagRef has no signs to pass.
uint32_t* FirstColumn(const __jp2ksigplane32__* plane) { return plane != nullptr ? plane->data + 1 : nullptr; }

// Compares addresses, not contents: a copy of the HH or HL table would be taken for the horizontal
// rule.
ContextRule RuleOf(const unsigned int* significanceTable) {
  if (significanceTable == SignificanceContext_HH.data()) return ContextRule::kDiagonal;
  return significanceTable == SignificanceContext_HL.data() ? ContextRule::kVertical : ContextRule::kHorizontal;
}

BitPlaneColumns ColumnsOf(int width, int height, const unsigned int* significanceTable, const uint32_t* bits,
                          const __jp2ksigplane32__* signs, __jp2ksigplane32__* significance,
                          __jp2ksigplane32__* visited) {
  const ContextRule rule = RuleOf(significanceTable);
  return {width, height, rule, bits, FirstColumn(signs), FirstColumn(significance), FirstColumn(visited)};
}

float PlaneValue(int plane) { return static_cast<float>(uint32_t{1} << plane); }

// A sample moves from 0 to 2^p + offset * (2^p - 1).
BitEffect EffectOfSignificance(int plane, float twiceOffset) {
  // With plane 3 and an offset of 0.5, a sample moves from 0 to 8 + 0.5 * 7 = 11.5. One whose bit
  // is 0 stays at 0, hence the second member.
  return {PlaneValue(plane) + twiceOffset / 2 * (PlaneValue(plane) - 1), 0};
}

// A sample gains the bit, and its offset shrinks by offset * 2^p.
BitEffect EffectOfRefinement(int plane, float twiceOffset) {
  // Carries on from a sample at 11.5 after plane 3: in plane 2 the shrink is 2, so a 1 gives 11.5
  // + 4 - 2 = 13.5, which is 12 + 0.5 * 3, and a 0 gives 9.5, which is 8 + 0.5 * 3.
  const float shrink = twiceOffset / 2 * PlaneValue(plane);
  return {PlaneValue(plane) - shrink, -shrink};
}

void CodePass(const BitPlaneColumns& columns, const PassSymbols& pass, BitEffect effect, float* const* errors,
              double* squaredError, JP2KArithEncoder* mq) {
  mq->EncodeSymbols(pass.symbols, pass.count);
  // Without errors `squaredError` keeps its old value, which does no harm because no distortions
  // are recorded then.
  if (errors == nullptr) return;
  *squaredError = SettleSamples({errors, columns.width, columns.height}, pass.settled, columns.bits, effect);
}

int CountSamples(const __jp2ksigplane32__* plane, int width) {
  size_t count = 0;
  // Counts all 32 rows of a word, so bits below the block's last row must be 0.
  for (int x = 0; x < width; ++x) count += std::bitset<kColumnRows>(FirstColumn(plane)[x]).count();
  return static_cast<int>(count);
}

// Closes the passes of one bit-plane and keeps their records.
struct PassRecorder {
  const __codingparams__& coding;
  JP2KArithEncoder& mq;
  // Moves on by one entry for each pass, as `distortions` does, so both arrays are filled in
  // coding order.
  int* truncationPoints;
  double* distortions;  // Null if they are not wanted.
  double distortionScale;

  void EndPass(double squaredError, bool isCleanup) {
    if (distortions != nullptr) *distortions++ = distortionScale * squaredError;
    if (coding.terminateEachPass) {
      // The codeword has to be closed before the sink is asked for its size; only then is the
      // count exact and no estimate needed.
      mq.Terminate();
      *truncationPoints++ = BytesInSink();
      // After the cleanup pass no codeword is started here, because the caller starts one before
      // the next bit-plane.
      if (!isCleanup) mq.InitArithEncoder();
    } else {
      *truncationPoints++ = BytesInSink() + mq.EstimateLength();
    }
    if (coding.resetContexts) mq.ResetContexts();
  }

  int BytesInSink() const { return static_cast<int>(mq.GetDataMgr()->GetBytesEncoded()); }
};

// The low bits of a shifted region are all 0, so the decoder's offset brings its samples no closer. The errors of such
// a block are kept without the offset, which counts as an error of its own.
struct OffsetPenalty {
  double offset;  // 0 for any other block.
  int plane;
  int width;
  const __jp2ksigplane32__* significance;

  // `unrefined` holds the significant samples whose bit of this plane is still to come, if there are any.
  double Total(const __jp2ksigplane32__* unrefined) const {
    // For plane 2 and an offset of 0.5, a refined sample is off by 1.5 and one still waiting for
    // its bit by 3.5. Ten significant samples, four of them waiting, add 6 * 2.25 + 4 * 12.25 =
    // 62.5. The waiting samples must be a subset of the significant ones, or the first count would
    // go negative.
    if (offset == 0) return 0;
    const double fine = offset * (PlaneValue(plane) - 1.0);
    const double coarse = offset * (2.0 * PlaneValue(plane) - 1.0);
    const int numCoarse = unrefined != nullptr ? CountSamples(unrefined, width) : 0;
    return (CountSamples(significance, width) - numCoarse) * fine * fine + numCoarse * coarse * coarse;
  }
};

}  // namespace

void DoEBCOTCodingPasses(const __jp2ksigplane32__* signs, const uint32_t* const* bitPlanes,
                         __jp2ksigplane32__* significance, const __jp2ksigplane32__* snapshot,
                         __jp2ksigplane32__* /*significantSigns*/, __jp2ksigplane32__* refined,
                         __jp2ksigplane32__* visited, const unsigned int* significanceTable,
                         const unsigned int* signTable, int plane, bool isFirstPlane, int stride, int width, int height,
                         const __codingparams__* coding, double* distortions, int* truncationPoints,
                         float* const* errors, float weight, float step, float offset, JP2KArithEncoder* /*unused*/,
                         JP2KArithEncoder* mq, JP2KArithEncoder* /*unused*/) {
  // Distortions are dropped when there are no errors, since nothing would then measure them.
  PassRecorder recorder{*coding, *mq, truncationPoints, errors != nullptr ? distortions : nullptr,
                        DistortionScale(weight, step)};
  const bool isShifted = HoldsShiftedRegion(*coding);
  // The offset goes either into the penalty or into the passes, never into both, or it would count
  // twice.
  const OffsetPenalty penalty{isShifted ? offset : 0, plane, width, significance};
  const float twiceOffset = isShifted ? 0 : 2 * offset;
  // Each pass overwrites this with the whole remaining sum; it is not added up over the passes.
  double squaredError = 0;

  // Before the first plane no sample is significant, so the first two passes would have nothing to
  // code. That plane therefore fills one entry of each array and later planes fill three.
  if (!isFirstPlane) {
    doSigProp(signs, bitPlanes, significance, nullptr, visited, significanceTable, signTable, plane, stride, width,
              height, &squaredError, errors, twiceOffset, mq);
    // The snapshot holds the samples that were significant before this plane. Their bits come only
    // in the refinement pass, so they still carry the larger offset here.
    recorder.EndPass(squaredError + penalty.Total(snapshot), false);

    doMagRef(bitPlanes, significance, snapshot, refined, visited, significanceTable, signTable, plane, stride, width,
             height, &squaredError, errors, twiceOffset, mq);
    recorder.EndPass(squaredError + penalty.Total(nullptr), false);
  }

  doCleanUp(signs, bitPlanes, significance, nullptr, visited, significanceTable, signTable, plane, stride, width,
            height, &squaredError, errors, twiceOffset, mq);
  // Has to come before EndPass, so that the symbol lies within the cleanup pass's codeword and is
  // covered by its byte count.
  EncodeSegMark(coding, mq);
  recorder.EndPass(squaredError + penalty.Total(nullptr), true);
}

void doSigProp(const __jp2ksigplane32__* signs, const uint32_t* const* bitPlanes, __jp2ksigplane32__* significance,
               __jp2ksigplane32__* /*significantSigns*/, __jp2ksigplane32__* visited,
               const unsigned int* significanceTable, const unsigned int* /*signTable*/, int plane, int /*stride*/,
               int width, int height, double* squaredError, float* const* errors, float twiceOffset,
               JP2KArithEncoder* mq) {
  const BitPlaneColumns columns =
      ColumnsOf(width, height, significanceTable, bitPlanes[plane], signs, significance, visited);
  CodePass(columns, ModelSignificancePass(columns), EffectOfSignificance(plane, twiceOffset), errors, squaredError, mq);
}

void doMagRef(const uint32_t* const* bitPlanes, __jp2ksigplane32__* significance, const __jp2ksigplane32__* snapshot,
              __jp2ksigplane32__* refined, __jp2ksigplane32__* visited, const unsigned int* significanceTable,
              const unsigned int* /*signTable*/, int plane, int /*stride*/, int width, int height, double* squaredError,
              float* const* errors, float twiceOffset, JP2KArithEncoder* mq) {
  // Refinement codes no signs. Samples that became significant earlier in this plane already have
  // their bit, so the model also gets the snapshot to tell them apart.
  const BitPlaneColumns columns =
      ColumnsOf(width, height, significanceTable, bitPlanes[plane], nullptr, significance, visited);
  const PassSymbols pass = ModelRefinementPass(columns, FirstColumn(snapshot), FirstColumn(refined));
  CodePass(columns, pass, EffectOfRefinement(plane, twiceOffset), errors, squaredError, mq);
}

void doCleanUp(const __jp2ksigplane32__* signs, const uint32_t* const* bitPlanes, __jp2ksigplane32__* significance,
               __jp2ksigplane32__* /*significantSigns*/, __jp2ksigplane32__* visited,
               const unsigned int* significanceTable, const unsigned int* /*signTable*/, int plane, int /*stride*/,
               int width, int height, double* squaredError, float* const* errors, float twiceOffset,
               JP2KArithEncoder* mq) {
  const BitPlaneColumns columns =
      ColumnsOf(width, height, significanceTable, bitPlanes[plane], signs, significance, visited);
  CodePass(columns, ModelCleanupPass(columns), EffectOfSignificance(plane, twiceOffset), errors, squaredError, mq);
}

void EncodeSegMark(const __codingparams__* coding, JP2KArithEncoder* mq) {
  if (!coding->segmentationSymbols) return;
  uint8_t symbols[kSegmentationSymbolBits];
  for (int i = 0; i < kSegmentationSymbolBits; ++i) {
    // Sends the highest bit first, so a pattern of 1010 goes out as 1, 0, 1, 0.
    const uint32_t decision = kSegmentationSymbol >> (kSegmentationSymbolBits - 1 - i) & 1;
    symbols[i] = static_cast<uint8_t>(MqSymbol(kUniformSymbolContext, decision));
  }
  mq->EncodeSymbols(symbols, kSegmentationSymbolBits);
}

bool HoldsShiftedRegion(const __codingparams__& coding) {
  // The background never has more than `maxMagnitudePlanes` planes, so a higher count can only
  // come from shifted samples. The answer holds just for the block whose count `lastBlockPlanes`
  // has at the time.
  return ShiftsRegionUp(coding) && coding.lastBlockPlanes > coding.maxMagnitudePlanes;
}
