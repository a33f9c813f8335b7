/*
 * Wraps the hosted control's dispatch methods. Each method packs its arguments as VARIANTs in call
 * order and passes them to CWnd::InvokeHelper, which reverses them and calls IDispatch::Invoke.
 * String arguments sit in a scoped BSTR holder, so they are freed on every return path, failures
 * included.
 */
#include "ui/flash/ShockwaveFlash.h"

#include <oleauto.h>

namespace Ombra {
namespace Client {
namespace UI {

namespace {

// A BSTR argument that frees itself.
class CBstrArgument {
 public:
  // A null text becomes an empty BSTR, so the control receives a string rather than a null
  // pointer.
  explicit CBstrArgument(const wchar_t* text) {
    VariantInit(&m_value);
    m_value.vt = VT_BSTR;
    m_value.bstrVal = SysAllocString(text != nullptr ? text : L"");
  }
  // VariantClear frees the BSTR. Copying is deleted so that two holders never free the same
  // string.
  ~CBstrArgument() { VariantClear(&m_value); }
  CBstrArgument(const CBstrArgument&) = delete;
  CBstrArgument& operator=(const CBstrArgument&) = delete;
  VARIANT& Get() { return m_value; }

 private:
  VARIANT m_value;
};

}  // namespace

const CLSID CShockwaveFlash::kClsid = {
    0xD27CDB6E, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

HRESULT CShockwaveFlash::LoadMovie(long layer, const wchar_t* url) {
  // Arguments are listed in call order here; InvokeHelper reverses them, so layer stays the first
  // parameter the control sees.
  VARIANT args[2];
  VariantInit(&args[0]);
  args[0].vt = VT_I4;
  args[0].lVal = layer;
  CBstrArgument movie(url);
  args[1] = movie.Get();  // borrowed; freed by movie
  return InvokeHelper(kLoadMovie, DISPATCH_METHOD, nullptr, 2, args);
}

HRESULT CShockwaveFlash::CallFunction(const wchar_t* request, std::wstring& reply) {
  reply.clear();
  CBstrArgument argument(request);
  VARIANT result;
  VariantInit(&result);
  HRESULT hr = InvokeHelper(kCallFunction, DISPATCH_METHOD, &result, 1, &argument.Get());
  // A non-string result is coerced in place to a BSTR. A failed coercion becomes the returned
  // HRESULT and leaves reply empty.
  if (SUCCEEDED(hr) && result.vt != VT_BSTR) hr = VariantChangeType(&result, &result, 0, VT_BSTR);
  if (SUCCEEDED(hr) && result.bstrVal != nullptr) {
    // The length comes from SysStringLen, so embedded null characters are kept in reply.
    reply.assign(result.bstrVal, SysStringLen(result.bstrVal));
  }
  VariantClear(&result);
  return hr;
}

HRESULT CShockwaveFlash::SetReturnValue(const wchar_t* resultXml) {
  CBstrArgument argument(resultXml);
  return InvokeHelper(kSetReturnValue, DISPATCH_METHOD, nullptr, 1, &argument.Get());
}

HRESULT CShockwaveFlash::Stop() {
  return InvokeHelper(kStop, DISPATCH_METHOD, nullptr, 0, nullptr);
}

}  // namespace UI
}  // namespace Client
}  // namespace Ombra
