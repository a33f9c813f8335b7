#include "utility/ConnectionHolder.h"

namespace Ombra {
namespace Client {
namespace Utility {

namespace {

// Passed to INetworkConnection::Configure right after creation.
const int kConnectionConfiguration = 0;
// Passed with every object handed back to the factory.
const int kReleaseFlag = 1;

}  // namespace

CConnectionHolder::CConnectionHolder() : m_network(kNetworkModuleFile), m_connection(nullptr) {}

CConnectionHolder::~CConnectionHolder() { Release(); }

bool CConnectionHolder::Create() {
  if (m_connection != nullptr) return true;
  INetworkFactory* factory = m_network.GetNetworkFactoryObject();
  if (factory == nullptr) return false;
  m_connection = factory->CreateConnection();
  if (m_connection == nullptr) return false;
  m_connection->Configure(kConnectionConfiguration);
  return true;
}

void CConnectionHolder::Release() {
  INetworkConnection* connection = m_connection;
  m_connection = nullptr;
  if (connection == nullptr) return;
  if (connection->GetState() != kConnectionIdle) connection->Close();
  if (INetworkFactory* factory = m_network.GetNetworkFactoryObject()) {
    factory->ReleaseConnection(connection, kReleaseFlag);
  }
}

}  // namespace Utility
}  // namespace Client
}  // namespace Ombra
