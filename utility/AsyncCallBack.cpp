#include "utility/AsyncCallBack.h"

#include <windows.h>

#include "utility/DllLoader.h"
#include "utility/Path.h"

namespace Ombra {
namespace Client {
namespace Utility {

namespace {

// The value given with every request; the handlers ignore it.
const int kRequestValue = 0;

struct ServiceBinding {
  HMODULE module = nullptr;
  RequestAsyncCallBackFunction request = nullptr;
  RemoveAsyncCallBackEventHandlerFunction remove = nullptr;
};

// One binding per module that carries this library; set on the UI thread, never released.
ServiceBinding& Service() {
  static ServiceBinding binding;
  return binding;
}

void BindService() {
  ServiceBinding& service = Service();
  if (service.module != nullptr) return;
  const CPath path = GetModuleDirectory().Combine(kUtilityModuleName);
  if (!path.IsValid()) return;
  // Only a module that is in the process already; it is never loaded from here.
  HMODULE module = GetModuleHandleW(path.GetString());
  if (module == nullptr) return;
  service.module = module;
  service.request = FindExport<RequestAsyncCallBackFunction>(module, kRequestAsyncCallBackExport);
  service.remove = FindExport<RemoveAsyncCallBackEventHandlerFunction>(
      module, kRemoveAsyncCallBackEventHandlerExport);
}

}  // namespace

CAsyncCallBack::CAsyncCallBack() : m_handler(nullptr) { BindService(); }

CAsyncCallBack::~CAsyncCallBack() {
  if (m_handler != nullptr && Service().remove != nullptr) Service().remove(m_handler);
}

bool CAsyncCallBack::RequestAsyncCallBack(void* object) {
  OMBRA_ASSERT_THREAD(m_thread);
  if (m_handler == nullptr || Service().request == nullptr) return false;
  return Service().request(m_handler, kRequestValue, object) != 0;
}

bool CAsyncCallBack::IsServiceBound() { return Service().request != nullptr; }

}  // namespace Utility
}  // namespace Client
}  // namespace Ombra
