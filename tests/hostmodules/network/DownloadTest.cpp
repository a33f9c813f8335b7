// File downloads of Network.dll against the real HTTP server peer on loopback.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/hostmodules/network/NetworkTestSupport.h"
#include "tests/peers/http/HttpServerPeer.h"

namespace DownloadTestCases {
using namespace Ombra;
using Client::Utility::IDownloadEvent;
using Client::Utility::INetworkDownloader;
using NetworkTests::PumpFor;
using NetworkTests::PumpUntil;
using Peers::HttpServerPeer;

namespace {

// Error codes of the module besides HTTP statuses (hostmodules/network/README.md).
constexpr int kDownloadBadResponse = 1002;
// Reported when the body ends before its announced length or its last chunk, as the LengthCut,
// ChunkedCut and 40000-byte cut tests expect.
constexpr int kDownloadCut = 1003;
// Reported for a Transfer-Encoding other than plain chunked, as the OtherCoding case expects.
constexpr int kDownloadUnsupported = 1006;

// One callback as recorded. a, b and c hold its integer arguments in order, so a is done for
// progress and the error code for errors; unused slots are 0.
struct Report {
  std::string kind;
  int taskId, a, b, c;
};

// Collects every callback in arrival order and passes each kind to Note. The tests use the log's
// action and wrongThread.
class DownloadRecorder : public NetworkTests::CallbackLog, public IDownloadEvent {
 public:
  void OnProgress(int taskId, int done, int total) override {
    Add({"progress", taskId, done, total, 0});
  }
  void OnComplete(int taskId, int unused) override { Add({"complete", taskId, unused, 0, 0}); }
  void OnError(int taskId, int code, int a, int b) override { Add({"error", taskId, code, a, b}); }
  // True once the newest report is a completion or an error; the tests pump until this holds.
  bool Ended() const {
    return !reports.empty() &&
           (reports.back().kind == "complete" || reports.back().kind == "error");
  }
  std::vector<Report> reports;

 private:
  // The report is stored before Note runs, so an action run from Note already finds it in reports.
  void Add(const Report& r) {
    reports.push_back(r);
    Note(r.kind);
  }
};

// A fixed pattern that differs with position: byte 0 is 0 and byte 256 is (7936 ^ 1) & 0xFF = 1.
// Data written at a wrong offset therefore fails the comparison.
HttpServerPeer::Bytes Content(size_t size) {
  HttpServerPeer::Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>((i * 31) ^ (i >> 8));
  return bytes;
}

// exists tells whether the file could be opened. A missing file gives false and an empty string.
std::string ReadFile(const std::wstring& path, bool* exists) {
  std::ifstream in(path.c_str(), std::ios::binary);
  *exists = static_cast<bool>(in);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Plants a .part file before a download so that resume can be tested.
void WriteFile(const std::wstring& path, const HttpServerPeer::Bytes& bytes) {
  std::ofstream out(path.c_str(), std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

class DownloadTest : public ::testing::Test {
 protected:
  // A folder per process ID keeps concurrent test processes apart. Deleting both the target and
  // its .part makes each test start without leftovers.
  void SetUp() override {
    ASSERT_NE(nullptr, module.Factory());
    downloader = module.Factory()->CreateDownloader();
    ASSERT_NE(nullptr, downloader);
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    folder = std::wstring(temp) + L"ombra-download-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    local = folder + L"\\file.bin";
    DeleteFileW(local.c_str());
    DeleteFileW(Part().c_str());
  }
  // downloader is null when a test has released it itself, so it is not released twice.
  void TearDown() override {
    if (downloader) module.Factory()->ReleaseDownloader(downloader, 1);
    DeleteFileW(local.c_str());
    DeleteFileW(Part().c_str());
    RemoveDirectoryW(folder.c_str());
  }
  // This is where the tests expect the downloader's partial file: the target name plus ".part".
  std::wstring Part() const { return local + L".part"; }
  std::wstring Host() const { return L"127.0.0.1:" + std::to_wstring(server.Port()); }
  // An empty host means the test server, and the same host text goes to both host arguments.
  // taskId is reset to -1 first so each call's output is seen fresh.
  int Start(const wchar_t* remote, int resume, std::wstring host = L"") {
    if (host.empty()) host = Host();
    taskId = -1;
    return downloader->Start(&events, host.c_str(), remote, local.c_str(), host.c_str(), &taskId,
                             resume);
  }
  std::string LocalFile(bool* exists) { return ReadFile(local, exists); }
  static std::string Text(const HttpServerPeer::Bytes& b) {
    return std::string(b.begin(), b.end());
  }

  // module is declared first, so it is destroyed after the downloader pointer, the server and the
  // recorder.
  NetworkTests::NetworkModule module;
  INetworkDownloader* downloader = nullptr;
  HttpServerPeer server;
  DownloadRecorder events;
  std::wstring folder, local;
  int taskId = -1;
};

TEST_F(DownloadTest, WholeFileArrivesWithProgressAndCompletionOnCreatingThread) {
  const auto content = Content(300000);
  server.AddFile("/games/file.bin", content, {65536, 10, -1, false, ""});
  ASSERT_EQ(0, Start(L"games/file.bin", 0));
  EXPECT_GT(taskId, 0);
  // Start must not call back synchronously; every report comes later through the pumped queue.
  EXPECT_TRUE(events.reports.empty()) << "no report from inside Start";
  ASSERT_TRUE(PumpUntil([&] { return events.Ended(); }));
  ASSERT_EQ("complete", events.reports.back().kind);
  EXPECT_EQ(taskId, events.reports.back().taskId);
  // The report before completion is the last progress, with done and total both equal to the file
  // size.
  const Report& last = events.reports[events.reports.size() - 2];
  EXPECT_EQ("progress", last.kind);
  EXPECT_EQ(300000, last.a);
  EXPECT_EQ(300000, last.b);
  EXPECT_FALSE(events.wrongThread);
  bool exists = false;
  EXPECT_EQ(Text(content), LocalFile(&exists));
  // After completion the .part file is gone and only the finished file remains.
  EXPECT_FALSE(ReadFile(Part(), &exists).size() || exists) << "no temporary file is left";
  // A fresh download sends no Range header.
  EXPECT_EQ("", server.Requests()[0].range);
}

TEST_F(DownloadTest, ResumeAsksForTheRestOfAPartialFile) {
  const auto content = Content(200000);
  server.AddFile("/file.bin", content);
  // A .part holding the first 120000 bytes. Resume asks from there, and the full file afterwards
  // shows the rest was appended.
  WriteFile(Part(), HttpServerPeer::Bytes(content.begin(), content.begin() + 120000));
  ASSERT_EQ(0, Start(L"/file.bin", 1));
  ASSERT_TRUE(PumpUntil([&] { return events.Ended(); }));
  ASSERT_EQ("complete", events.reports.back().kind);
  EXPECT_EQ("bytes=120000-", server.Requests()[0].range);
  bool exists = false;
  EXPECT_EQ(Text(content), LocalFile(&exists));
}

TEST_F(DownloadTest, WithoutResumeAPartialFileIsStartedAfresh) {
  const auto content = Content(5000);
  server.AddFile("/file.bin", content);
  // 9000 junk bytes, more than the 5000-byte file, so keeping any of them would show in the
  // result.
  WriteFile(Part(), HttpServerPeer::Bytes(9000, 'x'));
  ASSERT_EQ(0, Start(L"/file.bin", 0));
  ASSERT_TRUE(PumpUntil([&] { return events.Ended(); }));
  EXPECT_EQ("", server.Requests()[0].range);
  bool exists = false;
  EXPECT_EQ(Text(content), LocalFile(&exists));
}

TEST_F(DownloadTest, ServerIgnoringTheRangeGivesTheWholeFileFromTheStart) {
  const auto content = Content(5000);
  server.AddFile("/file.bin", content, {0, 0, -1, true, ""});
  // With resume on, these 3000 x bytes must not stay in front of what the peer sends, which here
  // is the whole file from its start.
  WriteFile(Part(), HttpServerPeer::Bytes(3000, 'x'));
  ASSERT_EQ(0, Start(L"/file.bin", 1));
  ASSERT_TRUE(PumpUntil([&] { return events.Ended(); }));
  bool exists = false;
  EXPECT_EQ(Text(content), LocalFile(&exists));
}

TEST_F(DownloadTest, MissingFileReportsStatus404AndWritesNothing) {
  // No file was added, so the peer answers 404.
  ASSERT_EQ(0, Start(L"/nothing.bin", 0));
  ASSERT_TRUE(PumpUntil([&] { return events.Ended(); }));
  ASSERT_EQ("error", events.reports.back().kind);
  EXPECT_EQ(404, events.reports.back().a);
  bool exists = true;
  LocalFile(&exists);
  // An error leaves no file under the target name.
  EXPECT_FALSE(exists);
}

TEST_F(DownloadTest, RefusedRangeReportsStatus416) {
  server.AddFile("/file.bin", Content(1000));
  // The .part already holds all 1000 bytes, so resume asks for a range that starts past the end,
  // which the peer refuses.
  WriteFile(Part(), Content(1000));
  ASSERT_EQ(0, Start(L"/file.bin", 1));
  ASSERT_TRUE(PumpUntil([&] { return events.Ended(); }));
  ASSERT_EQ("error", events.reports.back().kind);
  EXPECT_EQ(416, events.reports.back().a);
  bool exists = true;
  LocalFile(&exists);
  EXPECT_FALSE(exists);
}

TEST_F(DownloadTest, CutTransferLeavesOnlyThePartialFileAndResumeCompletesIt) {
  const auto content = Content(100000);
  // The peer stops after 40000 of the 100000 bytes, as the .part size checked below confirms.
  server.AddFile("/file.bin", content, {0, 0, 40000, false, ""});
  ASSERT_EQ(0, Start(L"/file.bin", 1));
  ASSERT_TRUE(PumpUntil([&] { return events.Ended(); }));
  ASSERT_EQ("error", events.reports.back().kind);
  EXPECT_EQ(kDownloadCut, events.reports.back().a);
  bool exists = true;
  LocalFile(&exists);
  EXPECT_FALSE(exists) << "a cut transfer never looks complete";
  EXPECT_EQ(40000u, ReadFile(Part(), &exists).size());

  // The file is added again without the cut option. Clearing reports lets Ended see only the
  // second run.
  server.AddFile("/file.bin", content);
  events.reports.clear();
  ASSERT_EQ(0, Start(L"/file.bin", 1));
  ASSERT_TRUE(PumpUntil([&] { return events.Ended(); }));
  ASSERT_EQ("complete", events.reports.back().kind);
  EXPECT_EQ(Text(content), LocalFile(&exists));
}

TEST_F(DownloadTest, CancelStopsEveryReportAndKeepsNoFinishedFile) {
  server.AddFile("/file.bin", Content(400000), {4096, 50, -1, false, ""});
  ASSERT_EQ(0, Start(L"/file.bin", 0));
  ASSERT_TRUE(PumpUntil([&] { return !events.reports.empty(); }));
  downloader->Cancel(taskId);
  const size_t seen = events.reports.size();
  PumpFor(500);
  // Nothing may be reported after Cancel, even across 500 ms of pumping.
  EXPECT_EQ(seen, events.reports.size());
  bool exists = true;
  LocalFile(&exists);
  EXPECT_FALSE(exists);
  downloader->Cancel(taskId);  // again, and ids never given, are accepted
  downloader->Cancel(-2);
  downloader->Cancel(12345);
}

TEST_F(DownloadTest, ReleaseInsideProgressStopsEveryReport) {
  server.AddFile("/file.bin", Content(400000), {4096, 50, -1, false, ""});
  // Runs on the first report: it releases from inside the callback, then nulls downloader so
  // TearDown does not release it again.
  events.action = [&](const std::string&) {
    module.Factory()->ReleaseDownloader(downloader, 1);
    downloader = nullptr;
  };
  ASSERT_EQ(0, Start(L"/file.bin", 0));
  ASSERT_TRUE(PumpUntil([&] { return downloader == nullptr; }));
  PumpFor(300);
  // Only the report that triggered the release may arrive.
  EXPECT_EQ(1u, events.reports.size());
}

// Answers written out by hand, with the report they must give and the file they leave.
struct RawCase {
  const char* name;
  const char* answer;
  const char* kind;
  int code;             // for errors
  const char* content;  // for completion
};

// Prints a case by its name.
void PrintTo(const RawCase& c, std::ostream* out) { *out << c.name; }

class DownloadRawAnswer : public DownloadTest, public ::testing::WithParamInterface<RawCase> {};

TEST_P(DownloadRawAnswer, GivesItsReport) {
  // With empty content and the fifth field set, the peer sends that text as its whole answer.
  server.AddFile("/file.bin", {}, {0, 0, -1, false, GetParam().answer});
  ASSERT_EQ(0, Start(L"/file.bin", 0));
  ASSERT_TRUE(PumpUntil([&] { return events.Ended(); }));
  ASSERT_EQ(GetParam().kind, events.reports.back().kind);
  bool exists = false;
  const std::string file = LocalFile(&exists);
  // Errors must leave no file; completions must leave exactly the decoded body.
  if (std::string(GetParam().kind) == "error") {
    EXPECT_EQ(GetParam().code, events.reports.back().a);
    EXPECT_FALSE(exists);
  } else {
    EXPECT_EQ(GetParam().content, file);
  }
}

// A redirect is reported as its status 302, not followed. An HTTP/1.0 answer without a length is
// read to the close and completes. A 206 to a request that asked for no range is a bad response.
INSTANTIATE_TEST_SUITE_P(
    Answers, DownloadRawAnswer,
    ::testing::Values(
        RawCase{"NotHttp", "SSH-2.0-OpenSSH\r\n\r\n", "error", kDownloadBadResponse, ""},
        RawCase{"Chunked",
                "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6;x=y\r\n "
                "world\r\n0\r\n\r\n",
                "complete", 0, "hello world"},
        RawCase{"ChunkedCut", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n",
                "error", kDownloadCut, ""},
        RawCase{"ChunkSizeNotHex",
                "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n0\r\n\r\n",
                "error", kDownloadBadResponse, ""},
        RawCase{"OtherCoding",
                "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n", "error",
                kDownloadUnsupported, ""},
        RawCase{"LengthCut", "HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\nonly this", "error",
                kDownloadCut, ""},
        RawCase{"UnaskedRange",
                "HTTP/1.1 206 P\r\nContent-Range: bytes 5-9/10\r\nContent-Length: 5\r\n\r\n56789",
                "error", kDownloadBadResponse, ""},
        RawCase{"Redirect",
                "HTTP/1.1 302 Found\r\nLocation: http://elsewhere/\r\nContent-Length: 0\r\n\r\n",
                "error", 302, ""},
        RawCase{"NoLength", "HTTP/1.0 200 OK\r\n\r\nto the end", "complete", 0, "to the end"}),
    [](const ::testing::TestParamInfo<RawCase>& info) { return info.param.name; });

TEST_F(DownloadTest, HostTextMayCarryAPathAndRemotePathsAreEncoded) {
  // The file sits below "/updates", at the path encoded as the request will carry it.
  server.AddFile("/updates/dir/a%20b%0D%0A.bin", Content(10));
  // The host text carries the prefix "/updates". The remote path's backslash becomes a slash, and
  // its space and CR LF are encoded.
  ASSERT_EQ(0, Start(L"dir\\a b\r\n.bin", 0, Host() + L"/updates"));
  ASSERT_TRUE(PumpUntil([&] { return events.Ended(); }));
  EXPECT_EQ("complete", events.reports.back().kind);
  // The Host header keeps only address and port, without the path prefix.
  EXPECT_EQ("127.0.0.1:" + std::to_string(server.Port()), server.Requests()[0].host);
}

TEST_F(DownloadTest, StartRefusesUnusableArguments) {
  for (const wchar_t* host :
       {L"", L":80", L"host:0", L"host:99999", L"host:8x", L"bad host", L"a\r\nX: y"}) {
    EXPECT_NE(0, downloader->Start(&events, host, L"/f", local.c_str(), host, &taskId, 0)) << host;
  }
  // A null event sink or a null task-id pointer is refused too.
  EXPECT_NE(0, downloader->Start(nullptr, L"h", L"/f", local.c_str(), L"h", &taskId, 0));
  EXPECT_NE(0, downloader->Start(&events, L"h", L"/f", local.c_str(), L"h", nullptr, 0));
  // Refused starts must not report anything later.
  PumpFor(100);
  EXPECT_TRUE(events.reports.empty());
}

}  // namespace

}  // namespace DownloadTestCases
