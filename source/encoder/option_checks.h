// What the encoder refuses. Each check throws kJP2KInvalidArgument for what makes no sense, kJP2KOverflow for what is
// too large, and kJP2KNotSupported for what the standard allows and this encoder cannot do.
#pragma once

#include "jp2k/callbacks.h"
#include "jp2k/options.h"

// The geometry and the coding parameters. Cheap enough for every call, between which the host may edit them.
void CheckEncoderOptions(const JP2KEncOpt& options);

// Whether the quality given to a call decides the rate: in kJP2KRateQuality, which any unknown mode stands for.
bool FollowsQuality(int rateMode);
// The quality given to a call, from 1 to 100 where it decides the rate.
void CheckQuality(const JP2KEncOpt& options, int quality);

// These two need options that have passed.
void CheckSampleSource(const JP2KEncOpt& options, const JP2KImageDataProcs* procs);
void CheckMetadata(const JP2KEncOpt& options);
