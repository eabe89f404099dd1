// The first half of a preview, which repeats what compression did to the samples of a colour channel.
#pragma once

#include "jp2k/options.h"
#include "transform/band_table.h"

struct IJP2KTileComponent;

// The steps that a tile-component was coded with. Without rate allocation they follow the options' present quality, so
// that a host can try one after another.
struct PreviewSteps {
  explicit PreviewSteps(const IJP2KTileComponent& tileComponent);

  int exponents[kMaxBands];
  int mantissas[kMaxBands];
};

// Whether there is a region of interest that does more than weigh the code-blocks for rate control.
bool RegionChangesCoefficients(const JP2KEncOpt& options);
