// The checks a downloaded installer passes before it is run: it lies inside the download
// folder, is an .exe or .msi, carries an intact Authenticode signature, and was signed by a
// publisher whose certificate thumbprint the settings pin. The file stays open against
// writes, renames and deletion from the check until the process has started.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include <tinyxml.h>

#include "utility/ScopedHandle.h"

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Update {

enum class InstallerVerdict {
  kTrusted,
  kOutsideFolder,   // does not resolve inside the download folder
  kNotAnInstaller,  // neither .exe nor .msi
  kUnreadable,
  kUnsigned,
  kBadSignature,   // tampered, or a signature that does not verify
  kForeignSigner,  // signed, but not by a pinned publisher
};

struct InstallPolicy {
  std::wstring downloadFolder;
  std::vector<std::wstring> publisherThumbprints;  // SHA-1 of the signer certificate, hex
};

// The program's policy: the download folder, and every Thumbprint of
// Config\LobbyConfig.xml <LobbyConfig><Update><Publisher Thumbprint="..."/></Update>.
InstallPolicy DefaultInstallPolicy();
InstallPolicy ReadInstallPolicy(const char* lobbyConfigText, std::wstring downloadFolder);
// The same over LobbyConfig.xml loaded by Utility::LoadXmlDocument.
InstallPolicy ReadInstallPolicy(const TiXmlDocument& lobbyConfig, std::wstring downloadFolder);

// A file handle held open while the installer is checked and launched.
using CHeldFile = Utility::CScopedHandle;

// Checks path against the policy; on kTrusted, held keeps the file open (others may only
// read it) and fullPath is the resolved path to launch.
InstallerVerdict VerifyInstaller(const wchar_t* path, const InstallPolicy& policy, CHeldFile& held,
                                 std::wstring& fullPath);

// The signer's certificate thumbprint (SHA-1, upper-case hex) of a signed file; empty when
// it has none that can be read.
std::wstring SignerThumbprint(const wchar_t* path);
std::wstring NormalizeThumbprint(const std::wstring& text);

}  // namespace Update
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
