/*
 * Creates a uniquely named folder under the user's temp path when constructed and deletes it, with
 * everything inside, when destroyed. Write, Read and Exists all resolve their names relative to
 * that folder through operator/, and Write also creates any subfolders the name contains.
 */
#include "TempFolder.h"

#include <windows.h>
#include <shellapi.h>

#include <fstream>
#include <sstream>

TempFolder::TempFolder() {
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    // The counter keeps two folders made by one process within the same tick from getting the same
    // name, for example ...-7-1 and ...-7-2.
    static int counter = 0;
    path_ = std::wstring(base) + L"ombra-upd-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(GetTickCount()) + L"-" + std::to_wstring(++counter);
    CreateDirectoryW(path_.c_str(), nullptr);
}

TempFolder::~TempFolder() {
    std::wstring from = path_;
    from.push_back(L'\0');  // SHFileOperation takes a double-zero-terminated list
    SHFILEOPSTRUCTW op = {};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_NO_UI;
    SHFileOperationW(&op);
}

void TempFolder::Write(const std::wstring& relative, const std::string& bytes) const {
    const std::wstring full = *this / relative;
    // The search starts one character past the folder's own path, so only subfolders inside the
    // relative name are created, shortest prefix first; for L"a\\b\\c.bin" it creates ...\\a and
    // then ...\\a\\b before the file is opened, and a folder that already exists just makes
    // CreateDirectoryW return failure, which is ignored.
    for (size_t slash = full.find(L'\\', path_.size() + 1); slash != std::wstring::npos;
         slash = full.find(L'\\', slash + 1)) {
        CreateDirectoryW(full.substr(0, slash).c_str(), nullptr);
    }
    std::ofstream out(full.c_str(), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempFolder::Read(const std::wstring& relative) const {
    std::ifstream in((*this / relative).c_str(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool TempFolder::Exists(const std::wstring& relative) const {
    return GetFileAttributesW((*this / relative).c_str()) != INVALID_FILE_ATTRIBUTES;
}
