/*
 * Runs one coding pass at a time on state that the caller keeps in planes. RunPass loads the
 * planes into a temporary patch grid, lets the pass decode from MQ or raw input, and adds the new
 * bits back to the planes; the entry points only fix the pass type, the layout, the input and
 * whether reconstruction values are written. What one pass leaves in the planes is what the next
 * one starts from, so the passes must run in coding order. Stores only add bits, so the caller has
 * to clear the visited plane between bit-planes.
 */
#include "tier1/single_pass_extras.h"

#include <cmath>
#include <cstddef>

#include "markers/header_records.h"
#include "tier1/block_decoder.h"
#include "tier1/decoding_passes.h"
#include "tier1/mq_reader.h"
#include "tier1/plane_layouts.h"

namespace {

// Whether a pass only updates the running values or also writes the values with their offsets.
enum Form { kRunning, kReconstruction };

// One unit holds a whole column, which limits the height to the bits of the unit: 8, 32 or 64
// rows.
constexpr ColumnLayout kOneUnit{1};

// Lends `work` what the passes read from: the codeword of an MQ decoder, or a source of raw bits as it is.
template <class Work>
void WithInput(JP2KArithDecoder* mq, Work work) {
  // The pass works on a local codeword, so the decoder must get both the position and the contexts
  // back. Otherwise the next pass would resume from the old state.
  MqCodeword codeword;
  codeword.LoadContexts(*mq);
  codeword.Resume(*mq);
  work(codeword);
  codeword.Suspend(mq);
  codeword.StoreContexts(mq);
}

// Raw bits have no contexts to carry over. The source is passed by reference, so its position
// moves on by itself.
template <class Work>
void WithInput(JP2KDecDataMgr* source, Work work) {
  work(*source);
}

// A refinement pass leaves out the samples that the significance pass has coded: all that the snapshot does not have.
template <class Layout, class Plane>
void VisitSnapshot(Layout layout, const SinglePass<Plane>& pass, PatchGrid& grid) {
  // The grid is new and this word still zero, so it now equals the snapshot. The store has to come
  // before the inversion below, or the visited plane would receive the complement.
  LoadPlane(layout, *pass.snapshot, grid, &Patch::propagated);
  StorePlane(layout, *pass.visited, grid, &Patch::propagated);
  for (int stripe = 0; stripe < grid.Stripes(); ++stripe) {
    Patch* patches = grid.Stripe(stripe);
    // Turns the samples to refine into the samples to leave out, which is the sense in which the
    // pass reads this word.
    for (int index = 0; index < grid.PatchesPerStripe(); ++index) patches[index].propagated ^= kWholePatch;
  }
}

// A sample that was found in this bit-plane has the magnitude `delta`, and a refined one has more.
template <class Plane>
void WriteReconstruction(CodingPassType type, const SinglePass<Plane>& pass) {
  // The row index is as wide as a pointer, so that its product with the stride is not computed in
  // int.
  for (ptrdiff_t y = 0; y < pass.height; ++y) {
    for (ptrdiff_t i = y * pass.stride; i < y * pass.stride + pass.width; ++i) {
      const float magnitude = std::fabs(pass.running[i]);
      // With a delta of 8, a sample found now is exactly 8, so the equality picks it without a
      // plane lookup. One from an earlier bit-plane is at least 16 and passes the refinement test.
      // Zeros match neither. The test needs running values without offsets, so these must not have
      // been written into the same array.
      if (type == kRefinementPass ? magnitude > pass.delta : magnitude == pass.delta) {
        // The offset moves the value away from zero: with an offset of 3.5, -24 becomes -27.5.
        pass.reconstruction[i] = std::copysign(magnitude + pass.offset, pass.running[i]);
      }
    }
  }
}

// The type of `input` selects the WithInput overload, and the generic lambdas then compile the
// pass for either source of bits.
template <CodingPassType kType, class Layout, class Plane, class Input>
void RunPass(Form form, Layout layout, const SinglePass<Plane>& pass, Input* input) {
  PassTarget target(pass.width, pass.height, Layout::kIsCausal, pass.running, pass.stride);
  target.significanceTable = pass.significanceTable;
  target.signTable = pass.signTable;
  target.SetDelta(pass.delta);
  PatchGrid& grid = target.grid;
  // Every pass needs this one first: it tells which samples are already significant, and the
  // contexts come from their neighbours. Loading it through Publish also gives adjacent patches
  // their frame bits.
  LoadPlane(layout, *pass.significance, grid, &Patch::significant);

  if constexpr (kType == kRefinementPass) {
    // A sample's first refinement uses other contexts than later ones, so this plane has to
    // persist across bit-planes.
    LoadPlane(layout, *pass.refinement, grid, &Patch::refined);
    VisitSnapshot(layout, pass, grid);
    WithInput(input, [&](auto& bits) { DecodeRefinementPass(target, bits); });
    StorePlane(layout, *pass.refinement, grid, &Patch::refined);
  } else {
    // Signs of known neighbours form the context for the sign of a newly found sample.
    LoadPlane(layout, *pass.sign, grid, &Patch::negative);
    if constexpr (kType == kSignificancePass) {
      WithInput(input, [&](auto& bits) { DecodeSignificancePass(target, bits); });
      // Hands the samples coded here to the cleanup pass, which loads them back through the same
      // plane.
      StorePlane(layout, *pass.visited, grid, &Patch::propagated);
    } else {
      LoadPlane(layout, *pass.visited, grid, &Patch::propagated);
      WithInput(input, [&](auto& bits) { DecodeCleanupPass(target, bits); });
    }
    // Only these two passes find samples, so a refinement pass has no need to store significance
    // or signs.
    StorePlane(layout, *pass.significance, grid, &Patch::significant);
    StorePlane(layout, *pass.sign, grid, &Patch::negative);
  }
  // Must follow the decoding, because it picks the samples by their updated running values.
  if (form == kReconstruction) WriteReconstruction(kType, pass);
}

}  // namespace

void DecodeSigPropPass_32_Recon(const SinglePass32& pass, JP2KArithDecoder* mq) {
  RunPass<kSignificancePass>(kReconstruction, kOneUnit, pass, mq);
}

// The bypass forms take raw bits, so no MQ state is read or changed.
void DecodeSigPropPass_32_Bypass_Recon(const SinglePass32& pass, JP2KDecDataMgr* source) {
  RunPass<kSignificancePass>(kReconstruction, kOneUnit, pass, source);
}

void DecodeMagRefPass_32_Bypass(const SinglePass32& pass, JP2KDecDataMgr* source) {
  RunPass<kRefinementPass>(kRunning, kOneUnit, pass, source);
}

void DecodeMagRefPass_32_Recon(const SinglePass32& pass, JP2KArithDecoder* mq) {
  RunPass<kRefinementPass>(kReconstruction, kOneUnit, pass, mq);
}

void DecodeMagRefPass_32_Bypass_Recon(const SinglePass32& pass, JP2KDecDataMgr* source) {
  RunPass<kRefinementPass>(kReconstruction, kOneUnit, pass, source);
}

// Cleanup has no bypass form, since these passes are MQ coded even where the other two are raw.
void DecodeCleanUpPass_32(const SinglePass32& pass, JP2KArithDecoder* mq) {
  RunPass<kCleanupPass>(kRunning, kOneUnit, pass, mq);
}

void DecodeCleanUpPass_32_Recon(const SinglePass32& pass, JP2KArithDecoder* mq) {
  RunPass<kCleanupPass>(kReconstruction, kOneUnit, pass, mq);
}

// `words` is also the distance between columns, so it must match the units that the planes were
// made with. For 64 rows it is 2, and row 40 is then in stripe 10, the third stripe of the second
// word.
void DecodeSigPropPass_32Tall_Recon(const SinglePass32& pass, JP2KArithDecoder* mq, int words) {
  RunPass<kSignificancePass>(kReconstruction, ColumnLayout{words}, pass, mq);
}

void DecodeSigPropPass_32Tall_Bypass_Recon(const SinglePass32& pass, JP2KDecDataMgr* source, int words) {
  RunPass<kSignificancePass>(kReconstruction, ColumnLayout{words}, pass, source);
}

void DecodeMagRefPass_32Tall_Recon(const SinglePass32& pass, JP2KArithDecoder* mq, int words) {
  RunPass<kRefinementPass>(kReconstruction, ColumnLayout{words}, pass, mq);
}

void DecodeMagRefPass_32Tall_Bypass_Recon(const SinglePass32& pass, JP2KDecDataMgr* source, int words) {
  RunPass<kRefinementPass>(kReconstruction, ColumnLayout{words}, pass, source);
}

void DecodeCleanUpPass_32Tall_Recon(const SinglePass32& pass, JP2KArithDecoder* mq, int words) {
  RunPass<kCleanupPass>(kReconstruction, ColumnLayout{words}, pass, mq);
}

// These take bytes that hold two stripes each, so a block has at most 8 rows. The causal functions
// use the same record with another layout, and planes cannot be shared between the two.
void DecodeSigPropPass_8_Recon(const SinglePass8& pass, JP2KArithDecoder* mq) {
  RunPass<kSignificancePass>(kReconstruction, kOneUnit, pass, mq);
}

void DecodeSigPropPass_8_Bypass_Recon(const SinglePass8& pass, JP2KDecDataMgr* source) {
  RunPass<kSignificancePass>(kReconstruction, kOneUnit, pass, source);
}

void DecodeMagRefPass_8_Bypass(const SinglePass8& pass, JP2KDecDataMgr* source) {
  RunPass<kRefinementPass>(kRunning, kOneUnit, pass, source);
}

void DecodeMagRefPass_8_Recon(const SinglePass8& pass, JP2KArithDecoder* mq) {
  RunPass<kRefinementPass>(kReconstruction, kOneUnit, pass, mq);
}

void DecodeMagRefPass_8_Bypass_Recon(const SinglePass8& pass, JP2KDecDataMgr* source) {
  RunPass<kRefinementPass>(kReconstruction, kOneUnit, pass, source);
}

void DecodeCleanUpPass_8(const SinglePass8& pass, JP2KArithDecoder* mq) {
  RunPass<kCleanupPass>(kRunning, kOneUnit, pass, mq);
}

void DecodeCleanUpPass_8_Recon(const SinglePass8& pass, JP2KArithDecoder* mq) {
  RunPass<kCleanupPass>(kReconstruction, kOneUnit, pass, mq);
}

// `stripes` is the number of bytes in a column: 64 rows need 16. This layout also makes RunPass
// set up its target as causal.
void DecodeSigPropPass_Causal_Recon(const SinglePass8& pass, JP2KArithDecoder* mq, int stripes) {
  RunPass<kSignificancePass>(kReconstruction, StripeByteLayout{stripes}, pass, mq);
}

void DecodeSigPropPass_Causal_Bypass_Recon(const SinglePass8& pass, JP2KDecDataMgr* source, int stripes) {
  RunPass<kSignificancePass>(kReconstruction, StripeByteLayout{stripes}, pass, source);
}

void DecodeMagRefPass_Causal(const SinglePass8& pass, JP2KArithDecoder* mq, int stripes) {
  RunPass<kRefinementPass>(kRunning, StripeByteLayout{stripes}, pass, mq);
}

void DecodeMagRefPass_Causal_Bypass(const SinglePass8& pass, JP2KDecDataMgr* source, int stripes) {
  RunPass<kRefinementPass>(kRunning, StripeByteLayout{stripes}, pass, source);
}

void DecodeMagRefPass_Causal_Recon(const SinglePass8& pass, JP2KArithDecoder* mq, int stripes) {
  RunPass<kRefinementPass>(kReconstruction, StripeByteLayout{stripes}, pass, mq);
}

void DecodeMagRefPass_Causal_Bypass_Recon(const SinglePass8& pass, JP2KDecDataMgr* source, int stripes) {
  RunPass<kRefinementPass>(kReconstruction, StripeByteLayout{stripes}, pass, source);
}

void DecodeCleanUpPass_Causal(const SinglePass8& pass, JP2KArithDecoder* mq, int stripes) {
  RunPass<kCleanupPass>(kRunning, StripeByteLayout{stripes}, pass, mq);
}

void DecodeCleanUpPass_Causal_Recon(const SinglePass8& pass, JP2KArithDecoder* mq, int stripes) {
  RunPass<kCleanupPass>(kReconstruction, StripeByteLayout{stripes}, pass, mq);
}

void DecodeSigPropPass_64_Recon(const SinglePass64& pass, JP2KArithDecoder* mq) {
  RunPass<kSignificancePass>(kReconstruction, kOneUnit, pass, mq);
}

void DecodeSigPropPass_64_Bypass_Recon(const SinglePass64& pass, JP2KDecDataMgr* source) {
  RunPass<kSignificancePass>(kReconstruction, kOneUnit, pass, source);
}

void DecodeMagRefPass_64_Bypass(const SinglePass64& pass, JP2KDecDataMgr* source) {
  RunPass<kRefinementPass>(kRunning, kOneUnit, pass, source);
}

void DecodeMagRefPass_64_Recon(const SinglePass64& pass, JP2KArithDecoder* mq) {
  RunPass<kRefinementPass>(kReconstruction, kOneUnit, pass, mq);
}

void DecodeMagRefPass_64_Bypass_Recon(const SinglePass64& pass, JP2KDecDataMgr* source) {
  RunPass<kRefinementPass>(kReconstruction, kOneUnit, pass, source);
}

void DecodeCleanUpPass_64(const SinglePass64& pass, JP2KArithDecoder* mq) {
  RunPass<kCleanupPass>(kRunning, kOneUnit, pass, mq);
}

void DecodeCleanUpPass_64_Recon(const SinglePass64& pass, JP2KArithDecoder* mq) {
  RunPass<kCleanupPass>(kReconstruction, kOneUnit, pass, mq);
}

// Belongs right after a cleanup pass, where the symbol is coded. Without the option nothing is
// read and the result is true.
bool DecodeSegMark_32(const __codingparams__* coding, JP2KArithDecoder* mq) {
  bool isIntact = true;
  if (coding->segmentationSymbols) {
    // The decoder moves past the symbol even if it does not match, and the caller decides what a
    // false result means.
    WithInput(mq, [&](MqCodeword& codeword) { isIntact = DecodeSegmentationSymbol(codeword); });
  }
  return isIntact;
}

// The symbol involves no samples, so the plane layout makes no difference.
bool DecodeSegMark_8(const __codingparams__* coding, JP2KArithDecoder* mq) { return DecodeSegMark_32(coding, mq); }
bool DecodeSegMark_Causal(const __codingparams__* coding, JP2KArithDecoder* mq) { return DecodeSegMark_32(coding, mq); }
bool DecodeSegMark_64(const __codingparams__* coding, JP2KArithDecoder* mq) { return DecodeSegMark_32(coding, mq); }
