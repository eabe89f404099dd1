// Questions about colour specifications and channel definitions. jp2k/boxes.h declares those that a host may ask.
#pragma once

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

// The channel of colour `color`, counted from 1; -1 if no entry names one. The only colour entry is colour 1 also when
// it is associated with the whole image.
int FindColorChannelIndex(const JP2KChannelDefinition* definition, int color);

// Fills the order map of a definition that has one. Returns 0.
int BuildChannelIndexMap(JP2KChannelDefinition* definition);

// The ICC profile that an image reports; null if the list, which may be null, has none.
JP2KICCProfile* ChooseICCProfile(const JP2KColorSpecList* list);
