// The box types and fixed values of the file format (ISO/IEC 15444-1 Annex I, ISO/IEC 15444-2 Annex M).
#pragma once

#include <cstdint>

#include "markers/markers.h"

constexpr uint32_t FourCharacters(const char (&text)[5]) {
  return static_cast<uint32_t>(text[0] << 24 | text[1] << 16 | text[2] << 8 | text[3]);
}

inline constexpr uint32_t kBoxSignature = FourCharacters("jP  ");
inline constexpr uint32_t kBoxFileType = FourCharacters("ftyp");
inline constexpr uint32_t kBoxReaderRequirements = FourCharacters("rreq");
inline constexpr uint32_t kBoxJP2Header = FourCharacters("jp2h");
inline constexpr uint32_t kBoxImageHeader = FourCharacters("ihdr");
inline constexpr uint32_t kBoxBitsPerComponent = FourCharacters("bpcc");
inline constexpr uint32_t kBoxColorSpec = FourCharacters("colr");
inline constexpr uint32_t kBoxPalette = FourCharacters("pclr");
inline constexpr uint32_t kBoxComponentMapping = FourCharacters("cmap");
inline constexpr uint32_t kBoxChannelDefinition = FourCharacters("cdef");
inline constexpr uint32_t kBoxResolution = FourCharacters("res ");
inline constexpr uint32_t kBoxCaptureResolution = FourCharacters("resc");
inline constexpr uint32_t kBoxCodestream = FourCharacters("jp2c");
inline constexpr uint32_t kBoxCodestreamHeader = FourCharacters("jpch");
inline constexpr uint32_t kBoxLayerHeader = FourCharacters("jplh");
inline constexpr uint32_t kBoxColorGroup = FourCharacters("cgrp");
inline constexpr uint32_t kBoxOpacity = FourCharacters("opct");
inline constexpr uint32_t kBoxCodestreamRegistration = FourCharacters("creg");
inline constexpr uint32_t kBoxFragmentTable = FourCharacters("ftbl");
inline constexpr uint32_t kBoxFragmentList = FourCharacters("flst");
inline constexpr uint32_t kBoxCrossReference = FourCharacters("cref");
inline constexpr uint32_t kBoxAssociation = FourCharacters("asoc");
inline constexpr uint32_t kBoxLabel = FourCharacters("lbl ");
inline constexpr uint32_t kBoxXML = FourCharacters("xml ");
inline constexpr uint32_t kBoxUUID = FourCharacters("uuid");

// LBox and TBox.
inline constexpr uint32_t kBoxHeaderSize = 8;

// The contents of the signature box, and the whole box, with which every file begins.
inline constexpr uint32_t kSignature = 0x0D0A870A;
inline constexpr uint8_t kSignatureBox[] = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};

inline constexpr int kCompressionType = 7;      // C of 'ihdr'.
inline constexpr uint8_t kDepthsDiffer = 0xFF;  // BPC of 'ihdr' when 'bpcc' follows.
inline constexpr int kUUIDSize = 16;
inline constexpr uint32_t kMaxPaletteEntries = 1024;
inline constexpr uint32_t kMaxPaletteColumns = 255;
inline constexpr uint32_t kMaxPaletteDepth = 38;  // Bits of a palette column (ISO/IEC 15444-1 I.5.3.4).
inline constexpr uint32_t kMaxChannels = 65535;
inline constexpr int kMappingDirect = 0;
inline constexpr int kMappingPalette = 1;
inline constexpr int kMaxRequirementMaskSize = 8;
inline constexpr uint32_t kIlluminantTemperatureTag = 'C' << 8 | 'T';  // The upper half of an IL field.

// The bytes of a palette or key value, from a depth byte.
constexpr int ValueSize(uint32_t depth) { return static_cast<int>(depth & kDepthMask) / 8 + 1; }
