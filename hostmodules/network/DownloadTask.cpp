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

int DownloadTask::Read() {
    for (;;) {
        const int got = recv(socket_, reinterpret_cast<char*>(chunk_.data()), kReadChunk, 0);
        if (got >= 0) return got;
        if (WSAGetLastError() != WSAEWOULDBLOCK) return -1;
        if (!WaitFor(FD_READ, kIdleTimeoutMs, &timedOut_)) return -1;
    }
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
    chunk_.resize(kReadChunk);
    std::vector<uint8_t> headBytes;
    ResponseHead head;
    for (;;) {
        const int got = Read();
        if (got < 0) return Error(timedOut_ ? kDownloadTimedOut : kDownloadConnectFailed, WSAGetLastError());
        if (got == 0) return Error(kDownloadBadResponse);
        headBytes.insert(headBytes.end(), chunk_.begin(), chunk_.begin() + got);
        const HeadResult r = ParseResponseHead(headBytes.data(), headBytes.size(), &head);
        if (r == HeadResult::kMalformed) return Error(kDownloadBadResponse);
        if (r == HeadResult::kComplete) break;
    }
    if (head.status != 200 && head.status != 206) return Error(head.status, have);
    if (head.otherCoding) return Error(kDownloadUnsupported);
    BodyPlan plan;
    plan.total = head.chunked ? -1 : head.contentLength;  // a transfer coding overrides the length
    plan.expected = plan.total;
    if (head.status == 206) {
        if (!head.hasRange || head.rangeFirst != have) return Error(kDownloadBadResponse);
        const int64_t rangeLength = head.rangeLast - head.rangeFirst + 1;
        if (plan.expected >= 0 && plan.expected != rangeLength) return Error(kDownloadBadResponse);
        plan.expected = rangeLength;
        plan.offset = have;
        plan.total = head.rangeTotal;
    }
    plan.chunked = head.chunked;
    headBytes.erase(headBytes.begin(), headBytes.begin() + static_cast<ptrdiff_t>(head.headLength));
    const DownloadReport result = ReceiveBody(temp, plan, headBytes);
    if (result.kind != DownloadReport::kComplete) return result;
    if (!MoveFileExW(temp.c_str(), request_.localPath.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED)) {
        return Error(kDownloadFileError, GetLastError());
    }
    sink_({DownloadReport::kProgress, 0, result.a, plan.total < 0 ? result.a : plan.total});
    return result;
}

DownloadReport DownloadTask::ReceiveBody(const std::wstring& temp, const BodyPlan& plan, const std::vector<uint8_t>& first) {
    HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return Error(kDownloadFileError, GetLastError());
    FileCloser closer{file};
    LARGE_INTEGER position;
    position.QuadPart = plan.offset;
    if (!SetFilePointerEx(file, position, nullptr, FILE_BEGIN) || !SetEndOfFile(file)) {
        return Error(kDownloadFileError, GetLastError());
    }
    int64_t received = 0;
    ULONGLONG lastReport = 0;
    auto write = [&](const uint8_t* bytes, size_t length) -> bool {
        if (plan.expected >= 0 && static_cast<int64_t>(length) > plan.expected - received) {
            length = static_cast<size_t>(plan.expected - received);  // ignore bytes past the announced body
        }
        DWORD written = 0;
        if (length > 0 && (!WriteFile(file, bytes, static_cast<DWORD>(length), &written, nullptr) || written != length)) {
            return false;
        }
        received += static_cast<int64_t>(length);
        const ULONGLONG now = GetTickCount64();
        if (now - lastReport >= kProgressPeriodMs) {
            lastReport = now;
            sink_({DownloadReport::kProgress, 0, plan.offset + received, plan.total});
        }
        return true;
    };
    ChunkedDecoder decoder;
    std::vector<uint8_t> decoded;
    bool lastChunk = false;
    // Writes what arrived; an error report when the bytes or the file fail.
    auto consume = [&](const uint8_t* bytes, size_t length, DownloadReport* failure) -> bool {
        if (!plan.chunked) {
            if (write(bytes, length)) return true;
            *failure = Error(kDownloadFileError, GetLastError());
            return false;
        }
        decoded.clear();
        const ChunkedDecoder::Result r = decoder.Feed(bytes, length, &decoded);
        if (r == ChunkedDecoder::Result::kMalformed) {
            *failure = Error(kDownloadBadResponse);
            return false;
        }
        lastChunk = r == ChunkedDecoder::Result::kDone;
        if (write(decoded.data(), decoded.size())) return true;
        *failure = Error(kDownloadFileError, GetLastError());
        return false;
    };
    DownloadReport failure = Error(kDownloadCut);
    if (!consume(first.data(), first.size(), &failure)) return failure;
    while (!lastChunk && (plan.expected < 0 || received < plan.expected)) {
        const int got = Read();
        if (got < 0) return Error(timedOut_ ? kDownloadTimedOut : kDownloadCut, plan.offset + received, plan.total);
        if (got == 0) break;
        if (!consume(chunk_.data(), static_cast<size_t>(got), &failure)) return failure;
    }
    const bool whole = plan.chunked ? lastChunk && (plan.expected < 0 || received == plan.expected)
                                    : plan.expected < 0 || received == plan.expected;
    if (!whole) return Error(kDownloadCut, plan.offset + received, plan.total);
    return {DownloadReport::kComplete, 0, plan.offset + received, 0};
}

}  // namespace Network
}  // namespace Ombra
