// Questions about colour specifications and channel definitions. jp2k/boxes.h declares those that a host may ask.
#pragma once

#include "boxes/box_types.h"
#include "jp2k/boxes.h"

// Goes through a list, which may be null, until its count or its chain ends.
//   for (const JP2KColorSpec& spec : ColorSpecsOf(list))
class ColorSpecsOf {
 public:
  struct End {};

  explicit ColorSpecsOf(const JP2KColorSpecList* list) : mRest(list != nullptr ? *list : JP2KColorSpecList{}) {}

  ColorSpecsOf begin() const { return *this; }
  End end() const { return {}; }
  bool operator!=(End) const { return mRest.count > 0 && mRest.first != nullptr; }
  const JP2KColorSpec& operator*() const { return *mRest.first; }
  void operator++() { mRest = {mRest.count - 1, mRest.first->next}; }

 private:
  JP2KColorSpecList mRest;
};

// The colours of the first colour specification of a list, which may be null: those of an enumerated space (ISO/IEC
// 15444-2 Table M.25), or `otherwise`. The second form takes a restricted ICC profile for three colours.
int CountEnumeratedColors(const JP2KColorSpecList* list, int otherwise);
int CountColorsOfSpace(const JP2KColorSpecList* list, int otherwise);

// What SettleColorChannels is told of a colour space that does not say how many colours it has.
inline constexpr uint32_t kUncountedColors = kMaxChannels;

// A colour of the image belongs to one channel, and a channel is one colour (ISO/IEC 15444-1 I.5.3.6). A colour entry
// gives its channel a colour of its own where that colour is one of the `numColors` of the colour space, no earlier
// entry has given it to a channel, and the channel has none yet. An entry associated with the whole image is colour 1
// where that is the only colour, of the space or of the entries. Any other colour entry is left out where its channel
// has an entry that counts, and else leaves its channel unspecified. Where that happens, the definition must still
// give every colour of the space a channel, or with kUncountedColors colours 1, 2, ... up to the last that it names;
// else it contradicts itself, and the result is false.
bool SettleColorChannels(JP2KChannelDefinition& definition, uint32_t numColors);

// The channel of colour `color`, counted from 1; -1 if no entry names one. The only colour entry is colour 1 also when
// it is associated with the whole image.
int FindColorChannelIndex(const JP2KChannelDefinition* definition, int color);

// Fills the order map of a definition that has one. Returns 0.
int BuildChannelIndexMap(JP2KChannelDefinition* definition);

// The ICC profile that an image reports; null if the list, which may be null, has none.
JP2KICCProfile* ChooseICCProfile(const JP2KColorSpecList* list);
