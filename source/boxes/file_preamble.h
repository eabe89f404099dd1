// The boxes that an encoder's options ask for.
#pragma once

#include "jp2k/options.h"

class JP2KEncDataMgr;

// A good first size for the writer that takes them.
inline constexpr unsigned int kPreambleWriterSize = 10240;

// False if the options announce a record that they do not hold, or hold one that no box can express.
bool BoxOptionsAreValid(const JP2KEncOpt& options);

// Appends all that stands in front of the codestream, which holds the `numWritten` components of the geometry that
// `written` lists in ascending order. Options that are not valid throw kJP2KInvalidArgument.
void WriteFilePreamble(JP2KEncDataMgr* out, const JP2KEncOpt& options, const JP2KGeometryInitRec& geometry,
                       const int* written, int numWritten);
