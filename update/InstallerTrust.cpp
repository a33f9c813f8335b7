/*
 * Decides whether a downloaded file may be run as an installer, step by step, and the first
 * failing step names the verdict. The resolved path must lie below the policy's download folder,
 * carry no stream suffix and end in .exe or .msi. The file must open while others may only read
 * it, pass WinVerifyTrust on that open handle, and carry an embedded signature whose signer's
 * SHA-1 thumbprint is among the pinned ones. Pins read from LobbyConfig.xml are normalized to 40
 * upper-case hex digits, the same form Sha1Hex produces.
 */
#include "update/InstallerTrust.h"

#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <memory>

#include <tinyxml.h>

#include "update/Folders.h"
#include "update/VersionController.h"
#include "utility/XmlConfig.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Update {

namespace {

constexpr DWORD kEncoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;
constexpr DWORD kSha1Bytes = 20;
constexpr DWORD kPathUnits = 32768;
const wchar_t* const kInstallerExtensions[] = {L".exe", L".msi"};

struct StoreCloser {
  void operator()(void* store) const { CertCloseStore(static_cast<HCERTSTORE>(store), 0); }
};
struct MessageCloser {
  void operator()(void* message) const { CryptMsgClose(static_cast<HCRYPTMSG>(message)); }
};
struct CertificateFreer {
  void operator()(const CERT_CONTEXT* cert) const { CertFreeCertificateContext(cert); }
};
using StorePtr = std::unique_ptr<void, StoreCloser>;
using MessagePtr = std::unique_ptr<void, MessageCloser>;
using CertificatePtr = std::unique_ptr<const CERT_CONTEXT, CertificateFreer>;

std::wstring FullPath(const std::wstring& path) {
  std::wstring buffer(kPathUnits, L'\0');
  const DWORD n = GetFullPathNameW(path.c_str(), kPathUnits, buffer.data(), nullptr);
  // GetFullPathNameW returns the length without terminator on success and the needed size when the
  // buffer is too small, so n >= kPathUnits means the result did not fit.
  if (n == 0 || n >= kPathUnits) return std::wstring();
  buffer.resize(n);
  return buffer;
}

bool EqualsIgnoreCase(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// The folder is resolved the same way and given a trailing backslash, so for folder C:\D the path
// C:\Dx\a.exe is refused while C:\D\a.exe passes; the folder itself fails the length test.
bool InsideFolder(const std::wstring& full, const std::wstring& folder) {
  std::wstring prefix = FullPath(folder);
  if (prefix.empty()) return false;
  if (prefix.back() != L'\\') prefix += L'\\';
  if (full.size() <= prefix.size() || !EqualsIgnoreCase(full.substr(0, prefix.size()), prefix))
    return false;
  return full.find(L':', prefix.size()) == std::wstring::npos;  // no alternate streams
}

bool IsInstallerName(const std::wstring& full) {
  // Searching for either a dot or a backslash finds only the final component's extension: for
  // C:\a.b\setup the last hit is the backslash, and the name is refused.
  const size_t dot = full.find_last_of(L".\\");
  if (dot == std::wstring::npos || full[dot] != L'.') return false;
  const std::wstring extension = full.substr(dot);
  return std::any_of(std::begin(kInstallerExtensions), std::end(kInstallerExtensions),
                     [&](const wchar_t* e) { return EqualsIgnoreCase(extension, e); });
}

// WinVerifyTrust checks that the file's digest matches its signature. The chain to a
// trusted root is not what makes a publisher trusted here (the pinned thumbprint is), so
// results that only say the root or chain is unknown still pass.
InstallerVerdict VerdictOfTrustResult(LONG result) {
  switch (static_cast<HRESULT>(result)) {
    case S_OK:
    case CERT_E_UNTRUSTEDROOT:
    case CERT_E_CHAINING:
    case CERT_E_UNTRUSTEDTESTROOT:
    case CERT_E_UNTRUSTEDCA:
      return InstallerVerdict::kTrusted;
    case TRUST_E_NOSIGNATURE:
    case TRUST_E_SUBJECT_FORM_UNKNOWN:
      return InstallerVerdict::kUnsigned;
    default:
      return InstallerVerdict::kBadSignature;
  }
}

// The open handle goes along with the path so WinVerifyTrust reads the file this process holds;
// the WTD_STATEACTION_CLOSE call releases the first call's state, and only the first result
// counts.
InstallerVerdict CheckSignatureIntegrity(const std::wstring& path, HANDLE file) {
  WINTRUST_FILE_INFO fileInfo = {};
  fileInfo.cbStruct = sizeof(fileInfo);
  fileInfo.pcwszFilePath = path.c_str();
  fileInfo.hFile = file;
  WINTRUST_DATA data = {};
  data.cbStruct = sizeof(data);
  data.dwUIChoice = WTD_UI_NONE;
  data.fdwRevocationChecks = WTD_REVOKE_NONE;
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &fileInfo;
  data.dwStateAction = WTD_STATEACTION_VERIFY;
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  const LONG result = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  data.dwStateAction = WTD_STATEACTION_CLOSE;
  WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  return VerdictOfTrustResult(result);
}

// The signer's certificate, once the message's signature is verified with it.
CertificatePtr VerifiedSigner(const wchar_t* path) {
  HCERTSTORE store = nullptr;
  HCRYPTMSG message = nullptr;
  DWORD encoding = 0, contentType = 0, formatType = 0;
  // Only an embedded binary PKCS #7 signature is accepted; the message and store then belong to
  // the owners below, and cert, declared after them, is freed before they close.
  if (!CryptQueryObject(CERT_QUERY_OBJECT_FILE, path, CERT_QUERY_CONTENT_FLAG_PKCS7_SIGNED_EMBED,
                        CERT_QUERY_FORMAT_FLAG_BINARY, 0, &encoding, &contentType, &formatType,
                        &store, &message, nullptr)) {
    return nullptr;
  }
  StorePtr storeOwner(store);
  MessagePtr messageOwner(message);
  DWORD size = 0;
  // The first call, with no buffer, asks only for the size of the signer's issuer and serial
  // number.
  if (!CryptMsgGetParam(message, CMSG_SIGNER_CERT_INFO_PARAM, 0, nullptr, &size) || size == 0)
    return nullptr;
  std::vector<BYTE> signerInfo(size);
  if (!CryptMsgGetParam(message, CMSG_SIGNER_CERT_INFO_PARAM, 0, signerInfo.data(), &size))
    return nullptr;
  // CERT_FIND_SUBJECT_CERT matches that issuer and serial number against the certificates carried
  // in the signature.
  CertificatePtr cert(CertFindCertificateInStore(store, kEncoding, 0, CERT_FIND_SUBJECT_CERT,
                                                 signerInfo.data(), nullptr));
  if (!cert) return nullptr;
  if (!CryptMsgControl(message, 0, CMSG_CTRL_VERIFY_SIGNATURE, cert->pCertInfo)) return nullptr;
  return cert;
}

std::wstring Sha1Hex(const CERT_CONTEXT* cert) {
  BYTE hash[kSha1Bytes];
  DWORD size = sizeof(hash);
  if (!CertGetCertificateContextProperty(cert, CERT_SHA1_HASH_PROP_ID, hash, &size))
    return std::wstring();
  static const wchar_t kHex[] = L"0123456789ABCDEF";
  std::wstring text;
  // Each byte becomes two upper-case digits, high nibble first: 0x3A gives 3A, so 20 bytes give 40
  // characters.
  for (DWORD i = 0; i < size; ++i) {
    text += kHex[hash[i] >> 4];
    text += kHex[hash[i] & 0xF];
  }
  return text;
}

}  // namespace

// Spaces and colons are dropped and hex digits upper-cased, so ab:cd... becomes ABCD...; any other
// character, or a result other than 40 digits, yields an empty string.
std::wstring NormalizeThumbprint(const std::wstring& text) {
  std::wstring out;
  for (wchar_t c : text) {
    if (std::iswxdigit(c))
      out += static_cast<wchar_t>(std::towupper(c));
    else if (c != L' ' && c != L':')
      return std::wstring();
  }
  return out.size() == kSha1Bytes * 2 ? out : std::wstring();
}

InstallPolicy ReadInstallPolicy(const char* text, std::wstring downloadFolder) {
  InstallPolicy policy;
  policy.downloadFolder = std::move(downloadFolder);
  TiXmlDocument document;
  // Null or unparsable text still yields the folder but no pins, and with no pins every signed
  // installer ends as kForeignSigner.
  if (!text || !Utility::ParseXmlDocument(document, text, std::strlen(text))) return policy;
  return ReadInstallPolicy(document, std::move(policy.downloadFolder));
}

InstallPolicy ReadInstallPolicy(const TiXmlDocument& document, std::wstring downloadFolder) {
  InstallPolicy policy;
  policy.downloadFolder = std::move(downloadFolder);
  if (document.Error()) return policy;
  const TiXmlElement* top = document.FirstChildElement("LobbyConfig");
  const TiXmlElement* update = top ? top->FirstChildElement("Update") : nullptr;
  for (const TiXmlElement* e = update ? update->FirstChildElement("Publisher") : nullptr; e;
       e = e->NextSiblingElement("Publisher")) {
    const std::wstring thumbprint =
        NormalizeThumbprint(Utf8ToWideString(e->Attribute("Thumbprint")));
    // Publisher elements whose Thumbprint is missing or malformed are skipped without notice.
    if (!thumbprint.empty()) policy.publisherThumbprints.push_back(thumbprint);
  }
  return policy;
}

InstallPolicy DefaultInstallPolicy() {
  TiXmlDocument document;
  Utility::LoadXmlDocument(
      document,
      Utility::CPath(JoinPath(JoinPath(GetProgramDirectory(), L"Config"), L"LobbyConfig.xml")));
  return ReadInstallPolicy(document, GetDownloadDirectory());
}

std::wstring SignerThumbprint(const wchar_t* path) {
  CertificatePtr cert = VerifiedSigner(path);
  return cert ? Sha1Hex(cert.get()) : std::wstring();
}

InstallerVerdict VerifyInstaller(const wchar_t* path, const InstallPolicy& policy, CHeldFile& held,
                                 std::wstring& fullPath) {
  // Any handle from an earlier call is released first, so held only ever refers to the file this
  // call examined.
  held.Close();
  fullPath = path ? FullPath(path) : std::wstring();
  if (fullPath.empty() || !InsideFolder(fullPath, policy.downloadFolder))
    return InstallerVerdict::kOutsideFolder;
  if (!IsInstallerName(fullPath)) return InstallerVerdict::kNotAnInstaller;
  // Others may read (the launch must), but nobody may write, rename or delete it now.
  HANDLE file = CreateFileW(fullPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return InstallerVerdict::kUnreadable;
  // From here held owns the handle whatever verdict follows; the caller decides when to release
  // it.
  held.Reset(file);
  const InstallerVerdict integrity = CheckSignatureIntegrity(fullPath, file);
  if (integrity != InstallerVerdict::kTrusted) return integrity;
  // The signer is read by path, but the file cannot change meanwhile because the handle above lets
  // others only read.
  const std::wstring signer = SignerThumbprint(fullPath.c_str());
  if (signer.empty()) return InstallerVerdict::kBadSignature;
  const auto& pins = policy.publisherThumbprints;
  // Pins and Sha1Hex output are both upper-case hex without separators, so plain string equality
  // suffices.
  if (std::find(pins.begin(), pins.end(), signer) == pins.end())
    return InstallerVerdict::kForeignSigner;
  return InstallerVerdict::kTrusted;
}

}  // namespace Update
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
