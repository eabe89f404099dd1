// What the library says about its build. The tagged texts can be found in the binary without running it.
#pragma once

#define JP2K_VERSION "2.0.0.1"
#define JP2K_BUILD_DATE "2010/09/22-01:20:45"

extern const char jp2klib_builddate[];
extern const char jp2klib_buildversion[];
extern const char jp2klib_filervers[];
extern const char jp2klib_ip_audit_id[];
extern const char jp2klib_copyrightnotice[];
extern const int _lib_version;
extern const char* JPEG2K_EMBEDDED_IPID;
