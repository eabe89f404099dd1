// What the choice of a strip size goes by.
#pragma once

#include "markers/header_records.h"

// Tile-part headers are not read for it, so a tile that codes differently may need more memory than was planned.
struct StripPlanning {
  const __codingparams__& coding;  // Of the main header.
  int level;
  int cacheSize;
  bool swapsAxes;  // The rows of a strip run along the columns of the image.
};
