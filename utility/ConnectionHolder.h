// CConnectionHolder: holds one logic-server connection made by the Network module, and the
// module itself for as long as the holder lives. One per logic-server connection object;
// UI thread only. Destruction closes and hands back the connection, then frees the module.
#pragma once

#include "utility/DllLoader.h"
#include "utility/NetworkModule.h"

namespace Ombra {
namespace Client {
namespace Utility {

class CConnectionHolder {
 public:
  CConnectionHolder();
  ~CConnectionHolder();

  CConnectionHolder(const CConnectionHolder&) = delete;
  CConnectionHolder& operator=(const CConnectionHolder&) = delete;

  // Creates and configures a connection unless one is held; whether one is held now.
  bool Create();
  // Closes a connection that is not idle, hands it back to the module and forgets it.
  void Release();
  INetworkConnection* GetConnection() const { return m_connection; }

 private:
  CDllLoader m_network;  // declared first: outlives the connection
  INetworkConnection* m_connection;
};

}  // namespace Utility
}  // namespace Client
}  // namespace Ombra
