// Single coding passes on the state planes of each layout. The drivers run the same passes, but load the planes only
// once.
#pragma once

#include "tier1/sig_plane.h"

class JP2KArithDecoder;
class JP2KDecDataMgr;
struct __codingparams__;

// One pass over one code-block. Whoever runs the passes clears `visited`, and copies `significance` into `snapshot`,
// after each cleanup pass.
template <class Plane>
struct SinglePass {
  Plane* significance;
  Plane* snapshot;    // Refinement passes only.
  Plane* sign;        // All but refinement passes.
  Plane* refinement;  // Refinement passes only.
  Plane* visited;
  int width;
  int height;
  const unsigned int* significanceTable;
  const unsigned int* signTable;
  float delta;  // The weight of the bit-plane.
  float* running;
  int stride;

  // The _Recon forms also write here the values that the bit-plane has given a bit, moved away from zero by `offset`.
  float* reconstruction;
  float offset;
};

using SinglePass8 = SinglePass<__jp2ksigplane8__>;
using SinglePass32 = SinglePass<__jp2ksigplane32__>;
using SinglePass64 = SinglePass<__jp2ksigplane64__>;

// One word for each column.
void DecodeSigPropPass_32_Recon(const SinglePass32& pass, JP2KArithDecoder* mq);
void DecodeSigPropPass_32_Bypass_Recon(const SinglePass32& pass, JP2KDecDataMgr* source);
void DecodeMagRefPass_32_Bypass(const SinglePass32& pass, JP2KDecDataMgr* source);
void DecodeMagRefPass_32_Recon(const SinglePass32& pass, JP2KArithDecoder* mq);
void DecodeMagRefPass_32_Bypass_Recon(const SinglePass32& pass, JP2KDecDataMgr* source);
void DecodeCleanUpPass_32(const SinglePass32& pass, JP2KArithDecoder* mq);
void DecodeCleanUpPass_32_Recon(const SinglePass32& pass, JP2KArithDecoder* mq);

// Several words for each column.
void DecodeSigPropPass_32Tall_Recon(const SinglePass32& pass, JP2KArithDecoder* mq, int words);
void DecodeSigPropPass_32Tall_Bypass_Recon(const SinglePass32& pass, JP2KDecDataMgr* source, int words);
void DecodeMagRefPass_32Tall_Recon(const SinglePass32& pass, JP2KArithDecoder* mq, int words);
void DecodeMagRefPass_32Tall_Bypass_Recon(const SinglePass32& pass, JP2KDecDataMgr* source, int words);
void DecodeCleanUpPass_32Tall_Recon(const SinglePass32& pass, JP2KArithDecoder* mq, int words);

// One byte for each column.
void DecodeSigPropPass_8_Recon(const SinglePass8& pass, JP2KArithDecoder* mq);
void DecodeSigPropPass_8_Bypass_Recon(const SinglePass8& pass, JP2KDecDataMgr* source);
void DecodeMagRefPass_8_Bypass(const SinglePass8& pass, JP2KDecDataMgr* source);
void DecodeMagRefPass_8_Recon(const SinglePass8& pass, JP2KArithDecoder* mq);
void DecodeMagRefPass_8_Bypass_Recon(const SinglePass8& pass, JP2KDecDataMgr* source);
void DecodeCleanUpPass_8(const SinglePass8& pass, JP2KArithDecoder* mq);
void DecodeCleanUpPass_8_Recon(const SinglePass8& pass, JP2KArithDecoder* mq);

// One byte for each stripe, with vertically causal contexts.
void DecodeSigPropPass_Causal_Recon(const SinglePass8& pass, JP2KArithDecoder* mq, int stripes);
void DecodeSigPropPass_Causal_Bypass_Recon(const SinglePass8& pass, JP2KDecDataMgr* source, int stripes);
void DecodeMagRefPass_Causal(const SinglePass8& pass, JP2KArithDecoder* mq, int stripes);
void DecodeMagRefPass_Causal_Bypass(const SinglePass8& pass, JP2KDecDataMgr* source, int stripes);
void DecodeMagRefPass_Causal_Recon(const SinglePass8& pass, JP2KArithDecoder* mq, int stripes);
void DecodeMagRefPass_Causal_Bypass_Recon(const SinglePass8& pass, JP2KDecDataMgr* source, int stripes);
void DecodeCleanUpPass_Causal(const SinglePass8& pass, JP2KArithDecoder* mq, int stripes);
void DecodeCleanUpPass_Causal_Recon(const SinglePass8& pass, JP2KArithDecoder* mq, int stripes);

// One 64-bit word for each column.
void DecodeSigPropPass_64_Recon(const SinglePass64& pass, JP2KArithDecoder* mq);
void DecodeSigPropPass_64_Bypass_Recon(const SinglePass64& pass, JP2KDecDataMgr* source);
void DecodeMagRefPass_64_Bypass(const SinglePass64& pass, JP2KDecDataMgr* source);
void DecodeMagRefPass_64_Recon(const SinglePass64& pass, JP2KArithDecoder* mq);
void DecodeMagRefPass_64_Bypass_Recon(const SinglePass64& pass, JP2KDecDataMgr* source);
void DecodeCleanUpPass_64(const SinglePass64& pass, JP2KArithDecoder* mq);
void DecodeCleanUpPass_64_Recon(const SinglePass64& pass, JP2KArithDecoder* mq);

// False if the style has segmentation symbols and the next four decisions are not one. The layout makes no difference.
bool DecodeSegMark_32(const __codingparams__* coding, JP2KArithDecoder* mq);
bool DecodeSegMark_8(const __codingparams__* coding, JP2KArithDecoder* mq);
bool DecodeSegMark_Causal(const __codingparams__* coding, JP2KArithDecoder* mq);
bool DecodeSegMark_64(const __codingparams__* coding, JP2KArithDecoder* mq);
