// Time goes into mispredicted branches. So a pass finds its samples in masks and their contexts without a test, and
// branches on a decision only where that is mostly 0.
#include "tier1/decoding_passes.h"

#include <cmath>

#include "base/kernel.h"
#include "stream/bit_reader.h"
#include "tier1/context_tables.h"
#include "tier1/mq_reader.h"

namespace {

// From the north-west neighbour of a sample to the sample.
constexpr int kCornerToCentre = SampleBit(0, 0);
// The neighbours that the scan reaches later than the sample at bit 0.
constexpr uint64_t kLaterNeighbours = NeighboursOf(uint64_t{1} << kCornerToCentre) >> kCornerToCentre;
// The same for a set of samples.
constexpr uint64_t LaterNeighboursOf(uint64_t samples) {
  return samples << 1 | samples << (kBitsPerColumn - 1) | samples << kBitsPerColumn | samples << (kBitsPerColumn + 1);
}
static_assert(LaterNeighboursOf(1) == kLaterNeighbours);
// A column, from its top sample at bit 0.
constexpr uint64_t kColumn = (1 << kPatchRows) - 1;
// The places where the top of the next column may lie, for a sample of any row at bit 0.
constexpr uint64_t kTopOfNextColumn = kColumn << (kBitsPerColumn - (kPatchRows - 1));
// Stands in for the next sample when there is none.
constexpr uint64_t kPastLastSample = uint64_t{1} << SampleBit(kPatchColumns, 0);
constexpr int kRunLengthBits = 2;

// The bits of a raw pass, in the role of an MqReader.
class RawReader {
 public:
  static constexpr bool kIsRaw = true;

  explicit RawReader(JP2KDecDataMgr& source) : mSource(source), mCopy(source) {}
  RawReader(const RawReader&) = delete;
  RawReader& operator=(const RawReader&) = delete;
  ~RawReader() { mSource = mCopy; }

  JP2K_INLINE uint64_t Decide(uint64_t /*context*/) { return mCopy.Fetch1PktHdrBit(); }

 private:
  JP2KDecDataMgr& mSource;
  JP2KDecDataMgr mCopy;
};

// The 3 x 3 bits around a sample, still a column apart.
JP2K_INLINE uint32_t Window(uint64_t framed, uint64_t bit) {
  return static_cast<uint32_t>(framed >> (bit - kCornerToCentre));
}

// Both indices come from one multiplication, which lays what is wanted of three columns side by side at the top of a
// word. North and south come out exchanged, which no context table can tell.
JP2K_INLINE uint32_t SignificanceIndex(uint32_t significant) {
  constexpr uint32_t kColumns = 0b000111'000111'000111;
  constexpr uint32_t kGather = 1U << 29 | 1U << 20 | 1U << 11;
  return (significant & kColumns) * kGather >> 23;
}

JP2K_INLINE uint32_t SignIndex(uint32_t significant, uint32_t negative) {
  constexpr uint32_t kCross = 0b000010'000101'000010;
  constexpr uint32_t kGather = 1U << 30 | 1U << 21 | 1U << 12;
  return ((significant & kCross) | (negative & kCross) >> 1) * kGather >> 24;
}

// Removes the first sample from a set that has one, and returns its bit.
JP2K_INLINE uint64_t TakeFirst(uint64_t& samples) {
  const uint64_t bit = CountTrailingZeros64(samples);
  samples &= samples - 1;
  return bit;
}

// A patch in which samples may become significant, while a pass is at it.
class OpenPatch {
 public:
  JP2K_INLINE OpenPatch(PassTarget& target, Patch* patch, float* values)
      : mTarget(target),
        mPatch(patch),
        mValues(values),
        mSignificant(Framed(patch, &Patch::significant)),
        mNegative(Framed(patch, &Patch::negative)) {}

  JP2K_INLINE uint64_t Significant() const { return mSignificant; }
  JP2K_INLINE uint64_t Context(uint64_t bit) const {
    return mTarget.significanceTable[SignificanceIndex(Window(mSignificant, bit))];
  }
  // Twice the context of a sample's sign, plus the bit to XOR with the decision (D.3.2).
  JP2K_INLINE uint64_t SignEntry(uint64_t bit) const {
    return mTarget.signTable[SignIndex(Window(mSignificant, bit), Window(mNegative, bit))];
  }

  // Each flag is 0 or 1. With 0 nothing changes, since an insignificant sample has the value 0.
  JP2K_INLINE void SetSignificant(uint64_t bit, uint64_t isSignificant) { mSignificant |= isSignificant << bit; }
  JP2K_INLINE void SetValue(uint64_t bit, uint64_t isSignificant, uint64_t isNegative) {
    mNegative |= isNegative << bit;
    mValues[mTarget.offsetOfBit[bit]] = mTarget.steps[isSignificant + isNegative];
  }

  JP2K_INLINE void Close() {
    mTarget.grid.Publish(mPatch, &Patch::significant, mSignificant);
    mTarget.grid.Publish(mPatch, &Patch::negative, mNegative);
  }

 private:
  PassTarget& mTarget;
  Patch* mPatch;
  float* mValues;
  uint64_t mSignificant;
  uint64_t mNegative;
};

// D.3.1: the insignificant samples that have a significant neighbour when their turn comes.
//
// Whether one of them becomes significant is a toss-up. So a turn of the loop makes one decision of either kind, a
// sample's significance or its sign, and prepares both of the turns that may follow while it does.
struct SignificancePass {
  template <class Reader>
  static JP2K_INLINE void Decode(PassTarget& target, Patch* patch, uint64_t samples, float* values, Reader& reader) {
    OpenPatch open(target, patch, values);
    const uint64_t insignificant = samples & ~open.Significant();
    uint64_t pending = insignificant & NeighboursOf(open.Significant());
    if (pending == 0) return;

    uint64_t bit = TakeFirst(pending);
    uint64_t context = open.Context(bit);
    uint64_t isSignTurn = 0;
    uint64_t signFlip = 0;
    for (;;) {
      const uint64_t nextBit = CountTrailingZeros64(pending | kPastLastSample);
      const uint64_t nextContext = open.Context(nextBit);
      const uint64_t signEntry = open.SignEntry(bit);

      const uint64_t decision = reader.Decide(context);
      const uint64_t found = decision & ~isSignTurn;
      open.SetValue(bit, isSignTurn, (decision ^ signFlip) & isSignTurn);
      if ((found | pending) == 0) break;

      // A sample that was found stays for its sign, and brings in its neighbours. Otherwise the next one is taken.
      open.SetSignificant(bit, found);
      const uint64_t stays = 0 - found;
      pending &= pending - 1 + found;
      pending |= (kLaterNeighbours & stays) << bit & insignificant;
      context = SelectByMask(stays, signEntry / 2, nextContext);
      bit = SelectByMask(stays, bit, nextBit);
      isSignTurn = found;
      signFlip = Reader::kIsRaw ? 0 : signEntry;
    }
    // The samples coded are those that had a significant neighbour at the start, or gained one earlier in the scan.
    const uint64_t found = open.Significant() & insignificant;
    patch->propagated = insignificant & (NeighboursOf(open.Significant() ^ found) | LaterNeighboursOf(found));
    open.Close();
  }
};

// D.3.3: the samples that became significant in an earlier bit-plane.
struct RefinementPass {
  template <class Reader>
  static JP2K_INLINE void Decode(PassTarget& target, Patch* patch, uint64_t samples, float* values, Reader& reader) {
    uint64_t pending = samples & patch->significant & ~patch->propagated;
    if (pending == 0) return;

    const uint64_t refined = patch->refined;
    const uint64_t notLone = refined | NeighboursOf(Framed(patch, &Patch::significant));
    patch->refined |= pending;
    static_assert(kLaterRefinementContext == kLoneRefinementContext + 2, "each of the two masks adds one");
    do {
      const uint64_t bit = TakeFirst(pending);
      const uint64_t decision = reader.Decide(kLoneRefinementContext + (notLone >> bit & 1) + (refined >> bit & 1));
      float& value = values[target.offsetOfBit[bit]];
      value += std::copysign(target.steps[decision], value);
    } while (pending != 0);
  }
};

// D.3.4: all other samples. A whole column without a significant neighbour starts with one decision for all four.
struct CleanupPass {
  static JP2K_INLINE uint64_t TopsOfQuietColumns(uint64_t samples, uint64_t significant) {
    const uint64_t quiet = samples & ~(significant | NeighboursOf(significant));
    const uint64_t pairs = quiet & quiet >> 1;
    return pairs & pairs >> 2;
  }

  static JP2K_INLINE void Decode(PassTarget& target, Patch* patch, uint64_t samples, float* values, MqReader& reader) {
    uint64_t pending = samples & ~(patch->significant | patch->propagated);
    patch->propagated = 0;  // For the next bit-plane.
    if (pending == 0) return;

    OpenPatch open(target, patch, values);
    // The top sample of a quiet column stands for all four, until a significant neighbour turns up.
    uint64_t runs = TopsOfQuietColumns(samples, open.Significant());
    pending &= ~(runs * (kColumn - 1));
    do {
      uint64_t bit = TakeFirst(pending);
      const uint64_t isRun = runs >> bit & 1;
      static_assert(kQuietContext == 0, "a run has that context, and adds its own");
      if (reader.Decide(open.Context(bit) + isRun * kRunLengthContext) == 0) continue;
      if (isRun != 0) {
        const uint64_t row = reader.DecideUniform(kRunLengthBits);
        pending |= (kColumn & ~uint64_t{1} << row) << bit;  // The rows below it.
        bit += row;
      }
      const uint64_t signEntry = open.SignEntry(bit);
      open.SetSignificant(bit, 1);
      open.SetValue(bit, 1, reader.Decide(signEntry / 2) ^ signEntry % 2);
      const uint64_t brokenRun = runs & kTopOfNextColumn << bit;
      runs ^= brokenRun;
      pending |= brokenRun * kColumn;
    } while (pending != 0);
    open.Close();
  }
};

// Runs a pass over the patches in the order of the scan.
template <class Pass, class Reader, class Source>
JP2K_INLINE void Scan(PassTarget& target, Source& source) {
  Reader reader(source);
  PatchGrid& grid = target.grid;
  for (int stripe = 0; stripe < grid.Stripes(); ++stripe) {
    Patch* patches = grid.Stripe(stripe);
    float* values = target.running + stripe * kPatchRows * target.stride;
    for (int index = 0; index < grid.PatchesPerStripe(); ++index) {
      Pass::Decode(target, patches + index, grid.Samples(stripe, index), values + index * kPatchColumns, reader);
    }
  }
}

}  // namespace

PassTarget::PassTarget(int width, int height, bool verticallyCausal, float* running, int stride)
    : running(running), stride(stride), grid(width, height, verticallyCausal) {
  for (int column = 0; column < kPatchColumns; ++column) {
    for (int row = 0; row < kPatchRows; ++row) offsetOfBit[SampleBit(column, row)] = row * this->stride + column;
  }
}

JP2K_KERNEL void DecodeSignificancePass(PassTarget& target, MqCodeword& codeword) {
  RunKernel<Scan<SignificancePass, MqReader, MqCodeword>>(target, codeword);
}

JP2K_KERNEL void DecodeSignificancePass(PassTarget& target, JP2KDecDataMgr& source) {
  RunKernel<Scan<SignificancePass, RawReader, JP2KDecDataMgr>>(target, source);
}

JP2K_KERNEL void DecodeRefinementPass(PassTarget& target, MqCodeword& codeword) {
  RunKernel<Scan<RefinementPass, MqReader, MqCodeword>>(target, codeword);
}

JP2K_KERNEL void DecodeRefinementPass(PassTarget& target, JP2KDecDataMgr& source) {
  RunKernel<Scan<RefinementPass, RawReader, JP2KDecDataMgr>>(target, source);
}

JP2K_KERNEL void DecodeCleanupPass(PassTarget& target, MqCodeword& codeword) {
  RunKernel<Scan<CleanupPass, MqReader, MqCodeword>>(target, codeword);
}

bool DecodeSegmentationSymbol(MqCodeword& codeword) {
  return MqReader(codeword).DecideUniform(kSegmentationSymbolBits) == kSegmentationSymbol;
}
