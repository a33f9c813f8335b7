// SKINWORK_API marks what Skinwork.dll exports. Every part library of the DLL is compiled with
// OMBRA_SKINWORK_BUILD (see ui/CMakeLists.txt); hosts and tests that include these headers
// import the same classes from the DLL.
#pragma once

#if defined(OMBRA_SKINWORK_BUILD)
#define SKINWORK_API __declspec(dllexport)
#else
#define SKINWORK_API __declspec(dllimport)
#endif
