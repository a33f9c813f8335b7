// SKINWORK_API marks what Skinwork.dll exports. Every part library of the DLL is compiled with
// OMBRA_SKINWORK_BUILD (see ui/CMakeLists.txt); hosts and tests that include these headers
// import the same classes from the DLL.
//
// GCC exports only the members of an SKINWORK_API class that are compiled out of line: a member
// defined in the class body also needs SKINWORK_INLINE, which exports it from the DLL and leaves
// hosts to inline it as before. A special member defaulted in the class body is never exported,
// so exported classes default theirs in the .cpp. tests/ui/skinwork_exports.py checks the
// i686 export table against the headers.
#pragma once

#if defined(OMBRA_SKINWORK_BUILD)
#define SKINWORK_API __declspec(dllexport)
#define SKINWORK_INLINE __declspec(dllexport)
#else
#define SKINWORK_API __declspec(dllimport)
#define SKINWORK_INLINE
#endif
