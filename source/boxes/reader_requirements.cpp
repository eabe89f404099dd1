/*
 * Writes the box that tells a reader which features the file uses, and which of them it needs to
 * understand or to display it. The common features come first, then one for the preferred colour
 * specification, then GML, then the UUIDs as vendor features. A feature's place in that order is
 * its mask bit, so lists and masks must keep the same order.
 */
#include "boxes/reader_requirements.h"

#include <algorithm>
#include <iterator>

#include "boxes/box_builder.h"
#include "boxes/box_types.h"
#include "boxes/color_spec.h"

namespace {

// Feature numbers of Table M.14. Every file names the same four first.
constexpr int kCommonFeatures[] = {1, 5, 12, 18};
constexpr int kNumCommonFeatures = std::size(kCommonFeatures);
constexpr int kNoFeature = 0;
constexpr int kFeatureRestrictedICC = 43;
constexpr int kFeatureAnyICC = 44;
constexpr int kFeatureGML = 67;
constexpr int kFeatureOtherSpace = 255;

constexpr struct {
  uint32_t space;
  int feature;
} kSpaceFeatures[] = {{0, 47},  {1, 49},  {3, 50},  {4, 51},  {9, 52},  {11, 54}, {12, 55}, {13, 53},
                      {14, 56}, {15, 48}, {16, 45}, {17, 46}, {18, 56}, {19, 59}, {20, 60}, {21, 61}};

constexpr uint32_t kMaxVendorFeatures = 65535;

// The first of those with the greatest precedence.
const JP2KColorSpec* PreferredColorSpec(const JP2KColorSpecList* list) {
  const JP2KColorSpec* best = nullptr;
  for (const JP2KColorSpec& spec : ColorSpecsOf(list)) {
    if (best == nullptr || spec.precedence > best->precedence) best = &spec;
  }
  return best;
}

// The method decides before the colour space is looked at. Enumerated space 16 gives 45, and one
// that the table lacks gives 255.
int ColorFeature(const JP2KFileFormat& format) {
  const JP2KColorSpec* spec = format.hasColorSpecList ? PreferredColorSpec(format.colorSpecs) : nullptr;
  if (spec == nullptr) return kNoFeature;
  if (spec->method == kJP2KMethodRestrictedICC) return kFeatureRestrictedICC;
  if (spec->method == kJP2KMethodAnyICC) return kFeatureAnyICC;
  if (spec->method != kJP2KMethodEnumerated) return kNoFeature;
  for (const auto& entry : kSpaceFeatures) {
    if (entry.space == spec->colorSpace) return entry.feature;
  }
  return kFeatureOtherSpace;
}

// Features have one mask bit each, from the most significant. Those beyond the widest mask share its last bit.
class MaskWriter {
 public:
  // Up to 32 features take the fewest whole bytes: 5 need one byte and 9 need two.
  MaskWriter(BoxBuilder& box, int numFeatures)
      : mBox(box), mSize(numFeatures <= 32 ? CeilDiv(numFeatures, 8) : kMaxRequirementMaskSize) {}

  int Size() const { return mSize; }
  // A count of 5 gives 0xF8 in a mask of one byte. The count must be at least 1, which the common
  // features ensure.
  void WriteFirstBits(int count) { Write(~uint64_t{0} << (kBits - std::min(count, kBits))); }
  // In a mask of one byte the first calls give 0x80, 0x40 and 0x20. Once the bits run out the
  // shift stays at 0.
  void WriteNextBit() { Write(uint64_t{1} << std::max(kBits - ++mBitsUsed, 0)); }

 private:
  static constexpr int kBits = 8 * kMaxRequirementMaskSize;

  void Write(uint64_t mask) {
    for (int i = 1; i <= mSize; ++i) mBox.Byte(static_cast<uint8_t>(mask >> (kBits - 8 * i)));
  }

  BoxBuilder& mBox;
  int mSize;
  int mBitsUsed = 0;
};

}  // namespace

void WriteReaderRequirements(JP2KEncDataMgr* out, const JP2KFileFormat& format) {
  // The two extra places are for colour and GML.
  int features[kNumCommonFeatures + 2];
  int numStandard = static_cast<int>(std::copy_n(kCommonFeatures, kNumCommonFeatures, features) - features);
  // kNoFeature is 0, so it adds no entry.
  if (const int color = ColorFeature(format)) features[numStandard++] = color;
  const int numVendor = format.hasUUID ? static_cast<int>(std::min(format.numUUIDBoxes, kMaxVendorFeatures)) : 0;
  const int bitsToDisplay = kNumCommonFeatures + (format.hasColorSpecList ? 1 : 0);
  const int bitsToUnderstand = std::max(bitsToDisplay, numStandard + numVendor);
  if (format.hasGML) features[numStandard++] = kFeatureGML;

  BoxBuilder box(out, kBoxReaderRequirements);
  MaskWriter masks(box, numStandard + numVendor);
  box.Byte(masks.Size());
  masks.WriteFirstBits(bitsToUnderstand);
  masks.WriteFirstBits(bitsToDisplay);
  box.Word(numStandard);
  for (int i = 0; i < numStandard; ++i) {
    box.Word(features[i]);
    masks.WriteNextBit();
  }
  box.Word(numVendor);
  for (int i = 0; i < numVendor; ++i) {
    box.Bytes(format.uuidBoxes[i].uuid, kUUIDSize);
    // The bits run on from the standard features: after four common ones and a colour, the first
    // UUID gets the sixth, 0x04 in a mask of one byte.
    masks.WriteNextBit();
  }
}
