// An encoder's picture and options, as chosen by a fuzzer: mostly valid, now and then not.
#pragma once

#include <array>

#include "fuzz/choices.h"
#include "jp2k/jp2k.h"
#include "support/pictures.h"

Picture ChoosePicture(const Bytes& samples, Choices& choices);
// Everything but the metadata.
void ChooseOptions(JP2KEncOpt& options, Choices& choices);

// The records that the options borrow.
class Metadata {
 public:
  void Choose(JP2KEncOpt& options, Choices& choices);

 private:
  void ChooseColorSpecs(JP2KEncOpt& options, Choices& choices);
  void ChoosePalette(JP2KEncOpt& options, Choices& choices);
  void ChooseGML(JP2KEncOpt& options, Choices& choices);
  template <class Block>
  void Fill(Block& block, Choices& choices);

  static constexpr int kMaxRecords = 3;
  static constexpr int kMaxLength = 255;

  std::array<uint8_t, kMaxLength> mText{};
  JP2KClientData mComment{};
  std::array<JP2KXML, kMaxRecords> mXML{};
  std::array<JP2KUUIDBox, kMaxRecords> mUUIDs{};
  JP2KColorSpecList mColorSpecList{};
  std::array<JP2KColorSpec, kMaxRecords> mColorSpecs{};
  JP2KICCProfile mProfile{};
  JP2KPalette mPalette{};
  std::array<uint32_t, kMaxRecords> mPaletteDepths{};
  std::array<uint8_t*, kMaxRecords> mPaletteValues{};
  JP2KGMLData mGML{};
  JP2KGMLNode mSecondDocument{};
};
