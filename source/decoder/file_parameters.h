// What a decoder makes of the boxes and the main header: its geometry, and the parameters that the host reads.
#pragma once

#include "geometry/image_geometry.h"
#include "jp2k/boxes.h"
#include "jp2k/options.h"
#include "markers/header_records.h"

// The canvas as SIZ describes it. Throws kJP2KInvalidArgument if it describes none.
void InitCodedGeometry(IJP2KImageGeometry* geometry, const __JP2KTileComponentHdr__& header);

// The canvas that the host sees. Unless an image header box states its size, a sub-sampling factor that all components
// share on both axes is divided out of both, where every tile then keeps its samples. `format` may be null.
void InitHostGeometry(IJP2KImageGeometry* geometry, const IJP2KImageGeometry& coded, const JP2KFileFormat* format);

// Replaces the contents of `parameters`, which then borrow the records of `format`.
void FillParameters(JP2KEncOpt* parameters, const IJP2KImageGeometry& geometry, const __JP2KTileComponentHdr__& header,
                    JP2KFileFormat* format);
