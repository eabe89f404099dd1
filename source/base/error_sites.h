// The origin texts and line numbers that error records carry. Hosts may compare them, so they are fixed: they name
// places, and do not follow this tree's files. A site without a fixed number pairs an origin with __LINE__.
#pragma once

struct ErrorSite {
  const char* origin;
  int line;
};

inline constexpr char kOriginSafeMath[] = "../../source/common/inc/JP2KSafeMath";
inline constexpr char kOriginMemory[] = "../../source/common/src/JP2KMemFuncDefs";
inline constexpr char kOriginLibrary[] = "../../source/common/src/JP2KLib";
inline constexpr char kOriginApi[] = "../../source/common/src/JP2KLibCApiGlue";
inline constexpr char kOriginGeometry[] = "../../source/common/src/JP2KGeometry";
inline constexpr char kOriginFileFormat[] = "../../source/common/src/JP2KFileFormat";
inline constexpr char kOriginReadCache[] = "../../source/dec/src/JP2KDecDataMgr";
inline constexpr char kOriginImage[] = "../../source/common/src/JP2KImage";
inline constexpr char kOriginImageMap[] = "../../source/common/src/JP2KImageMap";
inline constexpr char kOriginRegion[] = "../../source/common/src/JP2KImage_roi";
inline constexpr char kOriginRegionMap[] = "../../source/common/src/JP2KImageMap_roi";
inline constexpr char kOriginComponentTransform[] = "../../source/common/src/JP2KCompTransform";
inline constexpr char kOriginPreview[] = "../../source/common/src/JP2KPreview";

inline constexpr ErrorSite kSiteSafeAdd{kOriginSafeMath, 469};
inline constexpr ErrorSite kSiteSafeSubtract{kOriginSafeMath, 478};

inline constexpr ErrorSite kSiteAllocBufRefused{kOriginMemory, 179};
inline constexpr ErrorSite kSiteMallocTooLarge{kOriginMemory, 410};
inline constexpr ErrorSite kSiteMallocRefused{kOriginMemory, 483};
inline constexpr ErrorSite kSiteCallocTooLarge{kOriginMemory, 599};
inline constexpr ErrorSite kSiteCallocRefused{kOriginMemory, 671};
inline constexpr ErrorSite kSitePoolPieceTooLarge{kOriginLibrary, 1690};

inline constexpr ErrorSite kSiteGeometryInconsistent{kOriginGeometry, 180};
inline constexpr ErrorSite kSiteGeometryWithoutSource{kOriginGeometry, 233};

// A sub-record of the file-format record that came back null.
inline constexpr ErrorSite kSiteNoImageHeader{kOriginFileFormat, 134};
inline constexpr ErrorSite kSiteNoChannelDefinition{kOriginFileFormat, 148};
inline constexpr ErrorSite kSiteNoICCProfile{kOriginFileFormat, 161};
inline constexpr ErrorSite kSiteNoUUIDBoxes{kOriginFileFormat, 173};
inline constexpr ErrorSite kSiteNoXMLBoxes{kOriginFileFormat, 186};
