// An exported test that the library itself has no use for.
#pragma once

class JP2KDecDataMgr;

// Takes the bytes of the signature box. Returns 0, or kJP2KBadField at the first that differs.
int CheckJP2KSignature(JP2KDecDataMgr* data);
