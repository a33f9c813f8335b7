// What mingw's C runtime headers declare beyond glibc's, for the fuzz build. Included before
// every source of the product (-include), since those sources take them from <cstdio> or
// <cstdlib> rather than from windows.h.
#pragma once

#include <cstdio>

typedef int errno_t;

extern "C" {
// Deterministic in the fuzz build, so that a finding replays the same way.
errno_t rand_s(unsigned int* value);
FILE* _wfopen(const wchar_t* path, const wchar_t* mode);
}
