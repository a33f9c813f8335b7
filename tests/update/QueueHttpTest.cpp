// The download queue with the real Network.dll against the HTTP server peer on loopback.
#include <windows.h>

#include <gtest/gtest.h>

#include "tests/peers/http/HttpServerPeer.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TempFolder.h"
#include "tests/update/QueueFixture.h"

using Ombra::TestSupport::TempFolder;

namespace QueueHttpTestCases {
using namespace UpdateTest;
using Ombra::Peers::HttpBehaviour;
using Ombra::Peers::HttpServerPeer;

namespace {

// ms, idle: the hang guard of a wait for a download (scaled by OMBRA_TIME_SCALE).
constexpr DWORD kWaitMs = 20000;

// Waits with this file's hang guard.
bool PumpUntil(const std::function<bool()>& done) {
  return Ombra::TestSupport::PumpUntil(done, kWaitMs);
}

// Deterministic bytes, with salt keeping files distinct: Content(2, 1) is {1, 30}, since i=1 gives
// 31 ^ 0 ^ 1.
HttpServerPeer::Bytes Content(size_t size, uint8_t salt) {
  HttpServerPeer::Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>((i * 31) ^ (i >> 8) ^ salt);
  return bytes;
}

std::string Text(const HttpServerPeer::Bytes& b) { return std::string(b.begin(), b.end()); }

class HttpQueueTest : public ::testing::Test {
 protected:
  // Game 2 is installed at major 1 with latest 3 and prompt 2, games 3 and 4 list no versions, and
  // the update URL points at the loopback server's port; the queue uses the real network module
  // and writes into dir\dl.
  void SetUp() override {
    dir.Write(
        L"Config\\Games.xml",
        "<Games>"
        "<Game ID=\"2\" Path=\"Two\" Name=\"Two\" PathInServer=\"/two/\" InstallerName=\"two.exe\">"
        "<LatestVersion Major=\"3\"/><PromptVersion Major=\"2\"/></Game>"
        "<Game ID=\"3\" Path=\"Three\" Name=\"Three\" PathInServer=\"/three/\" "
        "InstallerName=\"three.exe\"/>"
        "<Game ID=\"4\" Path=\"Four\" Name=\"Four\" PathInServer=\"/four/\" "
        "InstallerName=\"four.exe\"/>"
        "</Games>");
    dir.Write(L"Games\\Two\\Game.xml", "<Game><GameVersion Major=\"1\"/></Game>");
    dir.Write(L"Config\\LobbyConfig.xml",
              "<LobbyConfig><URLs><Update URL=\"http://127.0.0.1:" + std::to_string(server.Port()) +
                  "/\"/></URLs></LobbyConfig>");
    queue = std::make_unique<CComponentDownloader>(UpdateFolders{dir.Path(), dir / L"dl"},
                                                   LoadNetworkModule());
    queue->AddListener(&listener);
  }
  // Counts terminal reports only, so progress reports alone never satisfy it.
  bool Finished(int count = 1) const {
    return listener.Count("complete") + listener.Count("error") >= count;
  }
  std::string Local(const std::wstring& name) const { return dir.Read(L"dl\\" + name); }

  HttpServerPeer server;
  TempFolder dir;
  RecordingListener listener;
  std::unique_ptr<CComponentDownloader> queue;
};

}  // namespace

// Before the download game 2 is offered and flagged not downloaded; after completion the task info
// shows kTaskDone with all 300000 bytes, and MarkDownloaded switches the flag.
TEST_F(HttpQueueTest, AnInstallerIsDownloadedRecordedAndFlaggedAsPresent) {
  const auto content = Content(300000, 1);
  server.AddFile("/two/two.exe", content, HttpBehaviour{65536, 5, -1, false, ""});
  ASSERT_EQ(kStatusUpdateOffered | kFlagNotDownloaded, queue->Controller()->GetStatus(2));
  queue->Download(2, 0, kKindInstaller);
  ASSERT_TRUE(PumpUntil([&] { return Finished(); }));
  ASSERT_EQ(1, listener.Count("complete"));
  EXPECT_EQ(dir / L"dl\\two.exe", listener.events.back().path);
  EXPECT_EQ(Text(content), Local(L"two.exe"));
  const int taskId = queue->GetTaskId(2);
  DownloadTask info;
  ASSERT_EQ(taskId, queue->GetTaskInfo(taskId, &info));
  EXPECT_EQ(kTaskDone, info.state);
  EXPECT_EQ(300000, info.done);
  queue->Controller()->MarkDownloaded(2, kKindInstaller);
  EXPECT_EQ(kStatusUpdateOffered | kFlagDownloaded, queue->Controller()->GetStatus(2));
}

// The first request has no Range header; after the cancel, the re-download with resume asks for a
// byte range that does not start at 0, and the file still matches the served content.
TEST_F(HttpQueueTest, ACancelledDownloadResumesWhereItStopped) {
  const auto content = Content(400000, 2);
  server.AddFile("/two/two.exe", content, HttpBehaviour{4096, 20, -1, false, ""});
  queue->Download(2, 1, kKindInstaller);
  ASSERT_TRUE(PumpUntil([&] { return listener.Count("progress") >= 4; }));
  queue->Cancel(2);
  server.AddFile("/two/two.exe", content);
  listener.events.clear();
  queue->Download(2, 1, kKindInstaller);
  ASSERT_TRUE(PumpUntil([&] { return Finished(); }));
  ASSERT_EQ(1, listener.Count("complete"));
  EXPECT_EQ(Text(content), Local(L"two.exe"));
  const auto requests = server.Requests();
  ASSERT_EQ(2u, requests.size());
  EXPECT_EQ("", requests[0].range);
  EXPECT_EQ(0u, requests[1].range.rfind("bytes=", 0)) << requests[1].range;
  EXPECT_NE("bytes=0-", requests[1].range);
}

// Mark 999 does not match the catalogue version, so the 20000 leftover bytes are ignored: the
// request has no Range and the file holds only the served content.
TEST_F(HttpQueueTest, PartialDataOfAnotherVersionIsNotContinued) {
  const auto content = Content(50000, 3);
  server.AddFile("/two/two.exe", content);
  dir.Write(L"dl\\two.exe.part", std::string(20000, 'o'));
  dir.Write(L"dl\\two.exe.ver", "999");
  queue->Download(2, 1, kKindInstaller);
  ASSERT_TRUE(PumpUntil([&] { return Finished(); }));
  EXPECT_EQ("", server.Requests()[0].range);
  EXPECT_EQ(Text(content), Local(L"two.exe"));
}

// The mark matches game 2's packed latest version, so the queue asks for a range past the last
// byte; the refusal is reported once under the restarted task's id and one unranged request
// follows.
TEST_F(HttpQueueTest, ARefusedRangeRestartsOnceFromTheBeginning) {
  const auto content = Content(1000, 4);
  server.AddFile("/two/two.exe", content);
  dir.Write(L"dl\\two.exe.part", Text(content));  // nothing left to ask for: 416
  dir.Write(L"dl\\two.exe.ver",
            std::to_string(PackVersion(queue->Controller()->Find(2)->LatestVersion)));
  queue->Download(2, 1, kKindInstaller);
  ASSERT_TRUE(PumpUntil([&] { return listener.Count("complete") >= 1; }));
  ASSERT_EQ(1, listener.Count("error"));
  const Event& refused = *std::find_if(listener.events.begin(), listener.events.end(),
                                       [](const Event& e) { return e.kind == "error"; });
  EXPECT_EQ(kErrorRangeRefused, refused.a);
  EXPECT_EQ(queue->GetTaskId(2), refused.taskId);  // the restarted task's id
  const auto requests = server.Requests();
  ASSERT_EQ(2u, requests.size());
  EXPECT_NE("", requests[0].range);
  EXPECT_EQ("", requests[1].range);
  EXPECT_EQ(Text(content), Local(L"two.exe"));
}

// Game 3 has no file on the server: the error code is 404, the task stays kTaskError and no file
// is left.
TEST_F(HttpQueueTest, AMissingPackageIsReportedAs404AndStaysFailed) {
  queue->Download(3, 0, kKindInstaller);
  ASSERT_TRUE(PumpUntil([&] { return Finished(); }));
  ASSERT_EQ("error", listener.events.back().kind);
  EXPECT_EQ(404, listener.events.back().a);
  DownloadTask info;
  const int taskId = queue->GetTaskId(3);
  ASSERT_EQ(taskId, queue->GetTaskInfo(taskId, &info));
  EXPECT_EQ(kTaskError, info.state);
  EXPECT_FALSE(dir.Exists(L"dl\\three.exe"));
}

// After the cancel no report arrives within 500 ms, the component has no task id, and no finished
// file exists.
TEST_F(HttpQueueTest, CancelStopsEveryReport) {
  server.AddFile("/two/two.exe", Content(400000, 5), HttpBehaviour{4096, 30, -1, false, ""});
  queue->Download(2, 0, kKindInstaller);
  ASSERT_TRUE(PumpUntil([&] { return listener.Count("progress") >= 2; }));
  EXPECT_NE(-1, queue->Cancel(2));
  const size_t seen = listener.events.size();
  Ombra::TestSupport::PumpFor(500);
  EXPECT_EQ(seen, listener.events.size());
  EXPECT_EQ(-1, queue->GetTaskId(2));
  EXPECT_FALSE(dir.Exists(L"dl\\two.exe"));
}

// With limit 2, game 4 waits; the two finished tasks keep both places, and only cancelling game 2
// frees one so game 4 starts.
TEST_F(HttpQueueTest, SeveralComponentsShareTheLimitAndAHostThatClearsCompletedOnesGetsThemAll) {
  server.AddFile("/two/two.exe", Content(80000, 6), HttpBehaviour{8192, 5, -1, false, ""});
  server.AddFile("/three/three.exe", Content(60000, 7), HttpBehaviour{8192, 5, -1, false, ""});
  server.AddFile("/four/four.exe", Content(40000, 8));
  std::vector<std::wstring> completed;
  listener.onEvent = [&](const Event& e) {
    if (e.kind == "complete") completed.push_back(e.path);
  };
  queue->SetMaxConcurrent(2);
  queue->Download(2, 0, kKindInstaller);
  queue->Download(3, 0, kKindInstaller);
  queue->Download(4, 0, kKindInstaller);
  EXPECT_EQ(kTaskIdNeverStarted, queue->GetTaskId(4));  // waits for a free place
  ASSERT_TRUE(PumpUntil([&] { return completed.size() >= 2; }));
  // Done tasks keep their places until the host clears them.
  EXPECT_EQ(kTaskIdNeverStarted, queue->GetTaskId(4));
  queue->Cancel(2);
  ASSERT_TRUE(PumpUntil(
      [&] { return std::count(completed.begin(), completed.end(), dir / L"dl\\four.exe") > 0; }));
  EXPECT_EQ(Text(Content(40000, 8)), Local(L"four.exe"));
  EXPECT_EQ(Text(Content(60000, 7)), Local(L"three.exe"));
}

// Calls made inside the report do not start game 3; SetMaxConcurrent runs the next pass, which
// starts it.
TEST_F(HttpQueueTest, ARequestMadeInsideAListenerIsServedAtTheNextTrigger) {
  server.AddFile("/two/two.exe", Content(30000, 9));
  server.AddFile("/three/three.exe", Content(20000, 10));
  bool asked = false;
  listener.onEvent = [&](const Event& e) {
    if (e.kind == "complete" && !asked) {
      asked = true;
      queue->Cancel(2);                       // inner passes return at once...
      queue->Download(3, 0, kKindInstaller);  // ...so this waits for the next trigger
    }
  };
  queue->Download(2, 0, kKindInstaller);
  ASSERT_TRUE(PumpUntil([&] { return asked; }));
  EXPECT_EQ(kTaskIdNeverStarted, queue->GetTaskId(3));
  queue->SetMaxConcurrent(6);  // the next trigger
  ASSERT_TRUE(PumpUntil([&] { return dir.Exists(L"dl\\three.exe"); }));
  EXPECT_EQ(Text(Content(20000, 10)), Local(L"three.exe"));
}

}  // namespace QueueHttpTestCases
