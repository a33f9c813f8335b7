// The one place that initialises XviD in a process. xvid_global(XVID_GBL_INIT) rewrites the
// library's global tables, so it must run once, before the first codec is made, and never
// again while codecs run on other threads. Every module of the process (Camrill.dll and
// Talkcast.dll) calls CamrillInitXvid before it creates an XviD encoder or decoder.
#pragma once

#include "video/capture/CamrillApi.h"

extern "C" {
// Runs xvid_global(XVID_GBL_INIT) the first time; later calls only return its result.
// Thread-safe. Result: XviD's result of the initialisation (0 = success).
CAMRILL_API int CamrillInitXvid();
}
