// Export marker of Wirecore.dll. The runtime's classes are exported whole, without a
// namespace: their names are the boundary its users link against. Building the DLL
// defines WIRECORE_BUILD; every user of the import library sees dllimport.
#pragma once

#ifdef WIRECORE_BUILD
#define WIRECORE_API __declspec(dllexport)
#else
#define WIRECORE_API __declspec(dllimport)
#endif
