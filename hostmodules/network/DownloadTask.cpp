#include "hostmodules/network/DownloadTask.h"

#include <vector>

#include "hostmodules/network/HttpResponse.h"
#include "hostmodules/network/SocketStart.h"

namespace Ombra {
namespace Network {
namespace {

constexpr DWORD kConnectTimeoutMs = 30000;
constexpr DWORD kIdleTimeoutMs = 60000;        // no byte for this long ends the transfer
constexpr ULONGLONG kProgressPeriodMs = 100;   // at most ten progress reports a second
constexpr int kReadChunk = 64 * 1024;

DownloadReport Error(int code, int64_t a = 0, int64_t b = 0) { return {DownloadReport::kError, code, a, b}; }

// Closes a file handle when the scope ends.
struct FileCloser {
    HANDLE handle;
    ~FileCloser() {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
};

}  // namespace

DownloadTask::DownloadTask(DownloadRequest request, Sink sink) : request_(std::move(request)), sink_(std::move(sink)) {}

DownloadTask::~DownloadTask() {
    if (stopEvent_) SetEvent(stopEvent_);
    if (thread_.joinable()) thread_.join();
    if (socket_ != INVALID_SOCKET) closesocket(socket_);
    if (stopEvent_) CloseHandle(stopEvent_);
    if (netEvent_) CloseHandle(netEvent_);
    if (winsockStarted_) WSACleanup();
}

bool DownloadTask::Start() {
    WSADATA data;
    winsockStarted_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    stopEvent_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    netEvent_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!winsockStarted_ || !stopEvent_ || !netEvent_) return false;
    try {
        thread_ = std::thread(&DownloadTask::Run, this);
    } catch (...) {
        return false;
    }
    return true;
}

void DownloadTask::Run() {
    const DownloadReport report = Transfer();
    if (WaitForSingleObject(stopEvent_, 0) == WAIT_OBJECT_0) return;  // cancelled: nothing more is told
    sink_(report);
}

bool DownloadTask::WaitFor(long networkEvent, DWORD timeoutMs, bool* timedOut) {
    *timedOut = false;
    HANDLE handles[] = {stopEvent_, netEvent_};
    const DWORD woke = WaitForMultipleObjects(2, handles, FALSE, timeoutMs);
    if (woke == WAIT_TIMEOUT) *timedOut = true;
    return woke == WAIT_OBJECT_0 + 1;
}

bool DownloadTask::ConnectSocket(int* error) {
    const int result = StartConnect(request_.host, request_.port, netEvent_, FD_CONNECT | FD_READ | FD_CLOSE, false, &socket_);
    if (result != 0) {
        *error = result == kConnectUnresolved ? WSAHOST_NOT_FOUND : result;
        return false;
    }
    bool timedOut = false;
    if (!WaitFor(FD_CONNECT, kConnectTimeoutMs, &timedOut)) {
        *error = timedOut ? WSAETIMEDOUT : 0;
        return false;
    }
    WSANETWORKEVENTS events = {};
    WSAEnumNetworkEvents(socket_, netEvent_, &events);
    if ((events.lNetworkEvents & FD_CONNECT) && events.iErrorCode[FD_CONNECT_BIT] != 0) {
        *error = events.iErrorCode[FD_CONNECT_BIT];
        return false;
    }
    SetEvent(netEvent_);  // data may have come with the connect notice
    return true;
}

bool DownloadTask::SendAll(const std::string& bytes) {
    size_t at = 0;
    while (at < bytes.size()) {
        const int sent = send(socket_, bytes.data() + at, static_cast<int>(bytes.size() - at), 0);
        if (sent == SOCKET_ERROR) {
            if (WSAGetLastError() != WSAEWOULDBLOCK) return false;
            Sleep(1);  // a request head fills no send buffer; this is only a guard
            continue;
        }
        at += static_cast<size_t>(sent);
    }
    return true;
}

DownloadReport DownloadTask::Transfer() {
    const std::wstring temp = request_.localPath + L".part";
    int64_t have = 0;
    WIN32_FILE_ATTRIBUTE_DATA attributes;
    if (request_.resume && GetFileAttributesExW(temp.c_str(), GetFileExInfoStandard, &attributes)) {
        have = (static_cast<int64_t>(attributes.nFileSizeHigh) << 32) | attributes.nFileSizeLow;
    }
    int error = 0;
    if (!ConnectSocket(&error)) return Error(error == WSAETIMEDOUT ? kDownloadTimedOut : kDownloadConnectFailed, error);
    if (!SendAll(BuildGetRequest(request_.hostHeader, request_.path, have))) {
        return Error(kDownloadConnectFailed, WSAGetLastError());
    }

    // Reads what is there; 0 at the end of the stream, -1 on error, stop or time-out.
    std::vector<uint8_t> chunk(kReadChunk);
    bool timedOut = false;
    auto read = [&]() -> int {
        for (;;) {
            const int got = recv(socket_, reinterpret_cast<char*>(chunk.data()), kReadChunk, 0);
            if (got >= 0) return got;
            if (WSAGetLastError() != WSAEWOULDBLOCK) return -1;
            if (!WaitFor(FD_READ, kIdleTimeoutMs, &timedOut)) return -1;
        }
    };

    std::vector<uint8_t> headBytes;
    ResponseHead head;
    for (;;) {
        const int got = read();
        if (got < 0) return Error(timedOut ? kDownloadTimedOut : kDownloadConnectFailed, WSAGetLastError());
        if (got == 0) return Error(kDownloadBadResponse);
        headBytes.insert(headBytes.end(), chunk.begin(), chunk.begin() + got);
        const HeadResult r = ParseResponseHead(headBytes.data(), headBytes.size(), &head);
        if (r == HeadResult::kMalformed) return Error(kDownloadBadResponse);
        if (r == HeadResult::kComplete) break;
    }
    if (head.status != 200 && head.status != 206) return Error(head.status, have);
    if (head.chunked) return Error(kDownloadUnsupported);
    int64_t offset = 0;
    int64_t total = head.contentLength;
    int64_t expected = head.contentLength;
    if (head.status == 206) {
        if (!head.hasRange || head.rangeFirst != have) return Error(kDownloadBadResponse);
        const int64_t rangeLength = head.rangeLast - head.rangeFirst + 1;
        if (expected >= 0 && expected != rangeLength) return Error(kDownloadBadResponse);
        expected = rangeLength;
        offset = have;
        total = head.rangeTotal;
    }

    HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return Error(kDownloadFileError, GetLastError());
    FileCloser closer{file};
    LARGE_INTEGER position;
    position.QuadPart = offset;
    if (!SetFilePointerEx(file, position, nullptr, FILE_BEGIN) || !SetEndOfFile(file)) {
        return Error(kDownloadFileError, GetLastError());
    }

    int64_t received = 0;
    ULONGLONG lastReport = 0;
    auto write = [&](const uint8_t* bytes, size_t length) -> bool {
        if (expected >= 0 && static_cast<int64_t>(length) > expected - received) {
            length = static_cast<size_t>(expected - received);  // ignore bytes past the announced body
        }
        DWORD written = 0;
        if (length > 0 && (!WriteFile(file, bytes, static_cast<DWORD>(length), &written, nullptr) || written != length)) {
            return false;
        }
        received += static_cast<int64_t>(length);
        const ULONGLONG now = GetTickCount64();
        if (now - lastReport >= kProgressPeriodMs) {
            lastReport = now;
            sink_({DownloadReport::kProgress, 0, offset + received, total});
        }
        return true;
    };
    if (!write(headBytes.data() + head.headLength, headBytes.size() - head.headLength)) {
        return Error(kDownloadFileError, GetLastError());
    }
    while (expected < 0 || received < expected) {
        const int got = read();
        if (got < 0) {
            if (timedOut) return Error(kDownloadTimedOut, offset + received, total);
            return Error(kDownloadCut, offset + received, total);
        }
        if (got == 0) break;
        if (!write(chunk.data(), static_cast<size_t>(got))) return Error(kDownloadFileError, GetLastError());
    }
    if (expected >= 0 && received < expected) return Error(kDownloadCut, offset + received, total);
    CloseHandle(file);
    closer.handle = INVALID_HANDLE_VALUE;
    if (!MoveFileExW(temp.c_str(), request_.localPath.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED)) {
        return Error(kDownloadFileError, GetLastError());
    }
    sink_({DownloadReport::kProgress, 0, offset + received, total < 0 ? offset + received : total});
    return {DownloadReport::kComplete, 0, offset + received, 0};
}

}  // namespace Network
}  // namespace Ombra
