/*
 * Defines the texts and numbers that identify the build, with the date and file version pasted in
 * from the header's macros at compile time.
 */
#include "base/build_info.h"

// Constants have internal linkage by default in C++; the extern declarations in the header are
// what export these.
const char jp2klib_builddate[] = "QUENZ_INFO BUILDDATE " JP2K_BUILD_DATE;
const char jp2klib_buildversion[] = "QUENZ_INFO BUILDVERSION 1.89423";
const char jp2klib_filervers[] = "QUENZ_INFO JP2KLIBFileVersion " JP2K_VERSION;
const char jp2klib_ip_audit_id[] = "QUENZ_INFO AUDITID jp2k";

const char jp2klib_copyrightnotice[] =
    "jp2k: a JPEG 2000 codec library\n"
    "Version " JP2K_VERSION
    "\n"
    "\n"
    "Copyright the jp2k authors.\n"
    "\n"
    "Written from ISO/IEC 15444-1 and\n"
    "ISO/IEC 15444-2.\n"
    "\n"
    "This notice grants no licence. The terms of use\n"
    "are those under which you received\n"
    "the library.\n";

const int _lib_version = 1;
const char* JPEG2K_EMBEDDED_IPID = jp2klib_ip_audit_id;
