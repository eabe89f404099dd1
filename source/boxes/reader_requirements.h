// The reader-requirements box of a JPX file (ISO/IEC 15444-2 M.11.1).
#pragma once

#include "jp2k/boxes.h"

class JP2KEncDataMgr;

void WriteReaderRequirements(JP2KEncDataMgr* out, const JP2KFileFormat& format);
