#pragma once
// Build-time facts supplied by the build system (see cmake/BuildInfo.cmake).

// The program's version as shown by --version and in the window title.
#define ENGINE_VERSION "0.0.1"

// Short commit id of the source tree the binary was built from.
extern const char* const BUILD_COMMIT_ID;
// The compiler's date and time stamps, "Dec 17 2026 16:16:44".
extern const char* const BUILD_TIMESTAMP;
