// From the samples of one tile-component to its coded code-blocks.
#pragma once

struct IJP2KEncOpt;
struct IJP2KPCRDInfo;

// Chooses the steps, transforms the samples in place, codes every code-block and fills the zeroed `result`. Returns 0
// or throws; `result` then holds nothing.
int JP2KEncMain(const IJP2KEncOpt* job, IJP2KPCRDInfo* result);
