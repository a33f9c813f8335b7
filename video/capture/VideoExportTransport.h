// CVideoExportTransport: the caller's way out for the engine's chunk datagrams. The caller
// derives from it, installs it with CVideoEngine::SetVideoTransport and keeps it alive until
// it installs another or null; the engine never deletes it. SendData runs on the engine's
// capture thread while the named mutex "MutexLock" is held: it must not wait for another
// thread that takes that mutex. The datagram lives only during the call.
#pragma once

#include "video/capture/CamrillApi.h"

class CAMRILL_API CVideoExportTransport {
 public:
  CVideoExportTransport();
  CVideoExportTransport(const CVideoExportTransport& other);
  CVideoExportTransport& operator=(const CVideoExportTransport& other);
  ~CVideoExportTransport();

  // Sends one datagram to that user; the result is not used.
  virtual int SendData(unsigned long uin, char* data, int length) = 0;
};
