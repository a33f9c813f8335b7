/*
 * Runs XviD's global initialisation once per process under an INIT_ONCE and hands every caller its
 * stored result.
 */
#include "video/capture/XvidInit.h"

#include <windows.h>
#include <xvid.h>

namespace {

INIT_ONCE g_xvidOnce = INIT_ONCE_STATIC_INIT;
int g_xvidResult = -1;

BOOL CALLBACK InitXvidOnce(PINIT_ONCE, void*, void**) {
  xvid_gbl_init_t init = {};
  init.version = XVID_VERSION;
  init.cpu_flags = 0;  // detect the processor's optimisations
  init.debug = 0;
  g_xvidResult = xvid_global(nullptr, XVID_GBL_INIT, &init, nullptr);
  // TRUE even on failure: the stored error is returned later and never retried.
  return TRUE;
}

}  // namespace

extern "C" int CamrillInitXvid() {
  InitOnceExecuteOnce(&g_xvidOnce, InitXvidOnce, nullptr, nullptr);
  return g_xvidResult;
}
