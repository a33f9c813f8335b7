// Export and import of the capture engine's classes and functions: Camrill.dll's own
// sources (and the static library the tests link) define CAMRILL_EXPORTS; callers such as
// Talkcast.dll import them from Camrill.dll.
#pragma once

#if defined(CAMRILL_EXPORTS)
#define CAMRILL_API __declspec(dllexport)
#else
#define CAMRILL_API __declspec(dllimport)
#endif
