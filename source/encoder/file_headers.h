// What stands before the first tile-part, as the options and the tiles compressed so far have it.
#pragma once

#include <cstdint>

#include "base/scope_guards.h"

class JP2KEncDataMgr;
struct IJP2KImage;

// Sets up `boxes`, and fills it with every box up to and including the header of the codestream box.
void BuildFilePreamble(const IJP2KImage& image, JP2KEncDataMgr& boxes);
ScratchArray<uint8_t> BuildMainHeader(const IJP2KImage& image);
