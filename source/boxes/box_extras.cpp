#include "boxes/box_extras.h"

#include "boxes/box_types.h"
#include "jp2k/result.h"
#include "stream/bit_reader.h"

int CheckJP2KSignature(JP2KDecDataMgr* data) {
  for (const uint8_t expected : kSignatureBox) {
    if (data->Fetch_1_Byte() != expected) return kJP2KBadField;
  }
  return kJP2KOk;
}
