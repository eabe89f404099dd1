// The promises of the C interface that both harnesses hold the library to.
#pragma once

#include "jp2k/jp2k.h"

// Aborts unless the promise holds.
void Check(bool holds, const char* promise);
// Whether a call returned 0. Anything else must be a failure that the library meant to report.
bool Succeeded(int result);
void CheckNothingIsLeft();

// The buffer holds `channels` interleaved planes of `bits` bits, as large as the object says.
void CheckPixels(const IJP2KImageData* data, int channels, int bits);
// Asks every question about the file, and reads every record that comes back to its stated end.
void CheckMetadata(IJP2KImage* image);
