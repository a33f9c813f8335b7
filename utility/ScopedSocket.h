// CScopedSocket: owns one Winsock socket and closes it when it goes, is reset or is closed
// (the scoped owners of ScopedHandle.h, for sockets). Apart from ScopedHandle.h because
// <winsock2.h> must come before any <windows.h> that is not lean. Users link ws2_32.
#pragma once

#include <winsock2.h>

#include "utility/ScopedHandle.h"

namespace Ombra {
namespace Client {
namespace Utility {

struct SocketTraits {
  typedef SOCKET Value;
  static SOCKET None() { return INVALID_SOCKET; }
  static bool IsValid(SOCKET socket) { return socket != INVALID_SOCKET; }
  static void Close(SOCKET socket) { closesocket(socket); }
};

class CScopedSocket : public TScopedResource<SocketTraits> {
 public:
  using TScopedResource::TScopedResource;
};

}  // namespace Utility
}  // namespace Client
}  // namespace Ombra
