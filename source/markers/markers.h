// The marker codes, field values and limits of the codestream syntax (ISO/IEC 15444-1 Annex A).
#pragma once

inline constexpr unsigned int kMarkerSOC = 0xFF4F;
inline constexpr unsigned int kMarkerSIZ = 0xFF51;
inline constexpr unsigned int kMarkerCOD = 0xFF52;
inline constexpr unsigned int kMarkerCOC = 0xFF53;
inline constexpr unsigned int kMarkerTLM = 0xFF55;
inline constexpr unsigned int kMarkerQCD = 0xFF5C;
inline constexpr unsigned int kMarkerQCC = 0xFF5D;
inline constexpr unsigned int kMarkerRGN = 0xFF5E;
inline constexpr unsigned int kMarkerPOC = 0xFF5F;
inline constexpr unsigned int kMarkerPPM = 0xFF60;
inline constexpr unsigned int kMarkerPPT = 0xFF61;
inline constexpr unsigned int kMarkerCOM = 0xFF64;
// DCO, VMS, DFS, ADS, MCT, MCC, NLT, MCO, CBD and ATK of ISO/IEC 15444-2, each of which changes what the samples are.
inline constexpr unsigned int kFirstSampleExtensionMarker = 0xFF70;
inline constexpr unsigned int kLastSampleExtensionMarker = 0xFF79;
inline constexpr unsigned int kMarkerSOT = 0xFF90;
inline constexpr unsigned int kMarkerSOP = 0xFF91;
inline constexpr unsigned int kMarkerEPH = 0xFF92;
inline constexpr unsigned int kMarkerSOD = 0xFF93;
inline constexpr unsigned int kMarkerEOC = 0xFFD9;

// Sizes in bytes. Those of the two segments include the marker.
inline constexpr int kMarkerSize = 2;
inline constexpr int kSegmentLengthSize = 2;
inline constexpr int kSopSegmentSize = 6;
inline constexpr int kSotSegmentSize = 12;

// Where the fields of an SOT segment stand, counted from its marker.
inline constexpr int kIsotOffset = 4;
inline constexpr int kPsotOffset = 6;
inline constexpr int kTPsotOffset = 10;
inline constexpr int kPsotSize = 4;

// The lengths of segments without their repeated fields, and without a component index.
inline constexpr int kSizFixedLength = 38;
inline constexpr int kSizBytesPerComponent = 3;
inline constexpr int kCodFixedLength = 12;
inline constexpr int kQuantizationFixedLength = 3;
inline constexpr int kRgnFixedLength = 4;
inline constexpr int kComFixedLength = 4;

// The bytes of a component index in COC, QCC, RGN and POC, and of one progression in POC.
constexpr int ComponentIndexSize(int numComponents) { return numComponents <= 256 ? 1 : 2; }
constexpr int PocEntrySize(int numComponents) { return 5 + 2 * ComponentIndexSize(numComponents); }

inline constexpr int kMaxImageSize = 32766;  // Of Xsiz and Ysiz; a limit of this library.
inline constexpr int kMaxTiles = 65535;
inline constexpr int kMaxTileParts = 255;  // Of one tile.
inline constexpr int kMaxLayers = 65535;
inline constexpr int kMaxBitDepth = 38;
inline constexpr int kMaxLevels = 32;
inline constexpr int kMaxResolutions = kMaxLevels + 1;
inline constexpr int kMinCodeBlockExp = 2;
inline constexpr int kMaxCodeBlockExp = 10;
inline constexpr int kMaxCodeBlockAreaExp = 12;
inline constexpr int kMaxPrecinctExp = 15;  // Also stands for "no precinct partition".
inline constexpr int kMaxCommentLength = 65535 - kComFixedLength;

// Bands are numbered from the lowest resolution: LL, then HL, LH and HH of each further resolution.
constexpr int NumBands(int levels) { return 3 * levels + 1; }
inline constexpr int kMaxBands = NumBands(kMaxLevels);
inline constexpr int kBandTableSize = 100;  // Entries of the arrays that have one for each band.

// Band orientations. Bit 0 says high-pass across, bit 1 high-pass down.
inline constexpr int kBandLL = 0;
inline constexpr int kBandHL = 1;
inline constexpr int kBandLH = 2;
inline constexpr int kBandHH = 3;

// Ssiz, and the depth bytes of the file format: the depth less 1, below a sign bit.
inline constexpr int kDepthMask = 0x7F;
inline constexpr int kDepthSigned = 0x80;

// Scod and Scoc (Table A.13).
inline constexpr int kCodingStylePrecincts = 0x01;
inline constexpr int kCodingStyleSOP = 0x02;
inline constexpr int kCodingStyleEPH = 0x04;

// The code-block style (Table A.19).
inline constexpr int kBlockStyleBypass = 0x01;
inline constexpr int kBlockStyleReset = 0x02;
inline constexpr int kBlockStyleTerminateEachPass = 0x04;
inline constexpr int kBlockStyleVerticallyCausal = 0x08;
inline constexpr int kBlockStylePredictableTermination = 0x10;
inline constexpr int kBlockStyleSegmentationSymbols = 0x20;
// The HT block coder of ISO/IEC 15444-15, alone or mixed with the one of ISO/IEC 15444-1, which this decoder lacks.
inline constexpr int kBlockStyleHighThroughput = 0x40;
inline constexpr int kBlockStyleMixed = 0x80;

// The transformation byte (Table A.20).
inline constexpr int kFilterIrreversible = 0;
inline constexpr int kFilterReversible = 1;  // Higher values name the kernels of ISO/IEC 15444-2.

// The multiple component transform byte of COD (Table A.17). Higher values belong to ISO/IEC 15444-2.
inline constexpr int kComponentTransformNone = 0;
inline constexpr int kComponentTransformUsed = 1;

// A precinct size holds PPy above PPx (Table A.21).
inline constexpr int kPrecinctExpBits = 4;

// Sqcd and Sqcc hold the guard bits above the style (Table A.28); a step size holds the exponent above the mantissa, or
// above three spare bits when nothing is quantised (Tables A.29 and A.30).
inline constexpr int kQuantizationNone = 0;
inline constexpr int kQuantizationDerived = 1;
inline constexpr int kQuantizationExpounded = 2;
inline constexpr int kGuardBitsShift = 5;
inline constexpr int kStepMantissaBits = 11;
inline constexpr int kBareExponentShift = 3;

// The guard bits with which the encoder codes a component.
constexpr int GuardBitsForDepth(int bitDepth) { return bitDepth == 1 ? 3 : 2; }
