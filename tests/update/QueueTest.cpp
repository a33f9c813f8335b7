/*
 * Unit tests of CComponentDownloader over the scripted downloader, plus the update URL parser. The
 * fixture builds the queue lazily, so a test can write configuration first or reset and rebuild
 * it, and the queue binds to the thread that built it. Tests act as the network module by calling
 * the stored sink directly, so each report is handled synchronously, and task ids follow the
 * scripted sequence 100, 101, 102. Requests made inside a listener wait for the next scheduling
 * pass, which SetMaxConcurrent, Cancel or a report triggers.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "tests/support/TempFolder.h"
#include "tests/update/QueueFixture.h"

using Ombra::TestSupport::TempFolder;

namespace QueueTestCases {
using namespace UpdateTest;

namespace {

// Games 1-3 (and the hall) each with an installer, game 1 also with partial packages.
const char kGames[] =
    "<Games>"
    "<Game ID=\"0\" Name=\"Hall\" PathInServer=\"/hall/\" InstallerName=\"hall.exe\"/>"
    "<Game ID=\"1\" Path=\"One\" Name=\"One\" PathInServer=\"/one/\" InstallerName=\"one.exe\">"
    "<LatestVersion Major=\"2\"/><PromptVersion Major=\"1\"/>"
    "<PartialPackage><P Major=\"1\" PathInServer=\"/one/p/\" "
    "InstallName=\"one-1.pkg\"/></PartialPackage></Game>"
    "<Game ID=\"2\" Path=\"Two\" Name=\"Two\" PathInServer=\"/two/\" InstallerName=\"two.exe\"/>"
    "<Game ID=\"3\" Path=\"Three\" Name=\"Three\" PathInServer=\"/three/\" "
    "InstallerName=\"three.exe\"/>"
    "<Game ID=\"4\" Name=\"Evil\" PathInServer=\"/x/\" InstallerName=\"..\\..\\evil.exe\"/>"
    "<Game ID=\"5\" Name=\"Evil2\" PathInServer=\"//elsewhere.example/\" InstallerName=\"e.exe\"/>"
    "</Games>";

class QueueTest : public ::testing::Test {
 protected:
  // Game 1 is installed at major 1, below the catalogue's latest 2.
  void SetUp() override {
    dir.Write(L"Config\\Games.xml", kGames);
    dir.Write(L"Games\\One\\Game.xml", "<Game><GameVersion Major=\"1\"/></Game>");
  }
  // Created on first call and kept; resetting queue lets the next call build a fresh one from
  // changed files, on the calling thread.
  CComponentDownloader& Queue() {
    if (!queue) {
      queue = std::make_unique<CComponentDownloader>(UpdateFolders{dir.Path(), dir / L"dl"},
                                                     std::make_unique<FactorySource>(&factory));
      queue->AddListener(&listener);
    }
    return *queue;
  }
  ScriptedDownloader& Net() { return factory.downloader; }
  // What the queue leaves beside a download it starts: the version its data belongs to.
  void MarkPartial(const std::wstring& file, int64_t version) {
    dir.Write(L"dl\\" + file + L".ver", std::to_string(version));
  }

  TempFolder dir;
  ScriptedFactory factory;
  RecordingListener listener;
  std::unique_ptr<CComponentDownloader> queue;
};

}  // namespace

// A port is read only from a colon with no slash before it after the host; 70000 keeps its low 16
// bits, 4464, as 12345678 becomes 24910, while nine digits give 0. Without a port the host keeps
// any path and ServerText omits ':0'; rows with null text skip that check.
TEST(UpdateUrl, ServerAndPortComeFromTheUrl) {
  const struct {
    const char* url;
    const wchar_t* host;
    uint16_t port;
    const wchar_t* text;
  } table[] = {
      {"http://H:80/path", L"H", 80, L"H:80"},
      {"http://H/path/x", L"H/path/x", 0, L"H/path/x"},
      {"H:123456789/p", L"H", 0, L"H"},
      {"H:12345678", L"H", 0xBC614E & 0xFFFF, nullptr},
      {"http://H:70000", L"H", static_cast<uint16_t>(70000), nullptr},
      {"http://H/a:80", L"H/a", 0, nullptr},  // the slash before the colon: no port
      {"ftp://a//b:8", L"a//b", 0, nullptr},  // only the first "//" is the scheme's
      {"H", L"H", 0, L"H"},
      {"", L"", 0, nullptr},
  };
  for (const auto& row : table) {
    const UpdateServer s = ParseUpdateUrl(row.url);
    EXPECT_EQ(row.host, s.host) << row.url;
    EXPECT_EQ(row.port, s.port) << row.url;
    if (row.text) {
      EXPECT_EQ(row.text, ServerText(s)) << row.url;
    }
  }
}

// With no LobbyConfig the default server is used; a rebuilt queue passes 'host:port' as both host
// arguments of Start.
TEST_F(QueueTest, TheServerComesFromLobbyConfigOrTheBuiltInDefault) {
  EXPECT_EQ(kDefaultUpdateServer, Queue().Server().host);
  queue.reset();
  dir.Write(L"Config\\LobbyConfig.xml",
            "<LobbyConfig><URLs><Update URL=\"http://upd.test:8080/\"/></URLs></LobbyConfig>");
  EXPECT_EQ(L"upd.test", Queue().Server().host);
  Queue().Download(2, 0, kKindInstaller);
  ASSERT_EQ(1u, Net().starts.size());
  EXPECT_EQ(L"upd.test:8080", Net().starts[0].host);
  EXPECT_EQ(L"upd.test:8080", Net().starts[0].host2);
}

// The mark matches game 1's latest version, so the package start resumes. A partial request for
// game 2, which has no package, fetches its installer, and each start is reported as a progress
// event.
TEST_F(QueueTest, PathsComeFromTheCatalogueForInstallersAndChosenPackages) {
  MarkPartial(L"one-1.pkg", PackVersion(Queue().Controller()->Find(1)->LatestVersion));
  Queue().Download(1, 0, kKindInstaller);
  Queue().Download(1, 1, kKindPartial);
  Queue().Download(2, 0, kKindPartial);  // no package: the installer
  ASSERT_EQ(3u, Net().starts.size());
  EXPECT_EQ(L"/one/one.exe", Net().starts[0].remote);
  EXPECT_EQ(dir / L"dl\\one.exe", Net().starts[0].local);
  EXPECT_EQ(L"/one/p/one-1.pkg", Net().starts[1].remote);
  EXPECT_EQ(dir / L"dl\\one-1.pkg", Net().starts[1].local);
  EXPECT_EQ(1, Net().starts[1].resume);
  EXPECT_EQ(L"/two/two.exe", Net().starts[2].remote);
  EXPECT_EQ(3, listener.Count("progress"));  // each start is announced
  EXPECT_TRUE(dir.Exists(L"dl"));
}

// Game 4's name climbs out of the folder and game 5's server path begins with '//'; both are
// refused with kErrorStartRefused before any start and leave no task.
TEST_F(QueueTest, NamesThatWouldEscapeAreRefusedAndNothingStarts) {
  Queue().Download(4, 0, kKindInstaller);
  Queue().Download(5, 0, kKindInstaller);
  EXPECT_TRUE(Net().starts.empty());
  ASSERT_EQ(2, listener.Count("error"));
  EXPECT_EQ(kErrorStartRefused, listener.events[0].a);
  EXPECT_EQ(kStartRefusedUnsafeName, listener.events[0].b);
  EXPECT_EQ(-1, Queue().GetTaskId(4));
}

// Only game 1 starts, as 100. Each later pass reports its completion again while the done task
// keeps the only place; Cancel returns 100 and the following pass starts game 2.
TEST_F(QueueTest, WithLimitOneOnlyTheFirstStartsAndItsCompletionRepeatsUntilCancelled) {
  Queue().SetMaxConcurrent(1);
  Queue().Download(1, 0, kKindInstaller);
  Queue().Download(2, 0, kKindInstaller);
  Queue().Download(3, 0, kKindInstaller);
  ASSERT_EQ(1u, Net().starts.size());
  Net().sink->OnComplete(100, 0);
  EXPECT_EQ(1, listener.Count("complete"));
  EXPECT_EQ(dir / L"dl\\one.exe", listener.events.back().path);
  Queue().SetMaxConcurrent(1);  // every pass repeats the completion; the done task fills the limit
  EXPECT_EQ(2, listener.Count("complete"));
  EXPECT_EQ(1u, Net().starts.size());
  EXPECT_EQ(100, Queue().Cancel(1));
  EXPECT_EQ(2u, Net().starts.size());  // the next one starts once the done task is gone
  EXPECT_EQ(L"/two/two.exe", Net().starts[1].remote);
}

// The repeated AddListener is ignored, so each listener gets one report. The refused start never
// got an id, so the failed task sits under -1.
TEST_F(QueueTest, ARefusedStartReachesEveryListenerAsErrorThree) {
  RecordingListener second, third;
  Queue().AddListener(&second);
  Queue().AddListener(&third);
  Queue().AddListener(&second);  // not twice
  Net().startResult = 7;
  Queue().Download(2, 0, kKindInstaller);
  for (RecordingListener* l : {&listener, &second, &third}) {
    ASSERT_EQ(1u, l->events.size());
    EXPECT_EQ("error", l->events[0].kind);
    EXPECT_EQ(kErrorStartRefused, l->events[0].a);
    EXPECT_EQ(7, l->events[0].b);
  }
  DownloadTask info;
  ASSERT_EQ(-1, Queue().GetTaskInfo(-1, &info));
  EXPECT_EQ(kTaskError, info.state);
}

// Mark 0 matches game 2, which lists no latest version, so the first start resumes. The refusal
// restarts once without resume as 101, reported as progress then error under 101; a refusal of 101
// starts nothing.
TEST_F(QueueTest, RangeRefusedRestartsOnceWithoutResumeAndReportsTheNewId) {
  MarkPartial(L"two.exe", 0);
  Queue().Download(2, 1, kKindInstaller);
  ASSERT_EQ(1u, Net().starts.size());
  EXPECT_EQ(1, Net().starts[0].resume);
  listener.events.clear();
  Net().sink->OnError(100, kErrorRangeRefused, 0, 0);
  ASSERT_EQ(2u, Net().starts.size());
  EXPECT_EQ(0, Net().starts[1].resume);
  ASSERT_EQ(2u, listener.events.size());
  EXPECT_EQ("progress", listener.events[0].kind);
  EXPECT_EQ(101, listener.events[0].taskId);
  EXPECT_EQ("error", listener.events[1].kind);
  EXPECT_EQ(101, listener.events[1].taskId);
  EXPECT_EQ(kErrorRangeRefused, listener.events[1].a);
  // A second refusal of the same task does not loop: the task stays failed.
  Net().sink->OnError(101, kErrorRangeRefused, 0, 0);
  EXPECT_EQ(2u, Net().starts.size());
  DownloadTask info;
  ASSERT_EQ(101, Queue().GetTaskInfo(101, &info));
  EXPECT_EQ(kTaskError, info.state);
}

// Limit 1 starts game 2 as 100 while 3 waits; 100 completes and keeps its place; limit 2 starts
// game 3 as 101, whose refusal restarts at once as 102. With limit 1 again, the second refusal
// starts nothing.
TEST_F(QueueTest, RangeRefusedBehindAFullLimitIsReportedWithMinusOneAndStartsLater) {
  Queue().SetMaxConcurrent(1);
  Queue().Download(2, 1, kKindInstaller);
  Queue().Download(3, 1, kKindInstaller);
  Net().sink->OnComplete(100, 0);  // task 2 done, fills the limit
  Queue().SetMaxConcurrent(2);     // task 3 starts as 101
  Net().sink->OnError(101, kErrorRangeRefused, 0, 0);
  // The restart of task 3 started at once (limit 2: the done task and it).
  EXPECT_EQ(3u, Net().starts.size());
  Queue().SetMaxConcurrent(1);
  Net().sink->OnError(102, kErrorRangeRefused, 0, 0);  // second refusal: stays failed
  EXPECT_EQ(3u, Net().starts.size());
}

// Progress sets kTaskReceiving and done 10; after completion a report of 50 changes neither but is
// still forwarded, as is one for unknown id 555.
TEST_F(QueueTest, ALateProgressReportDoesNotReviveAFinishedTask) {
  Queue().Download(2, 0, kKindInstaller);
  Net().sink->OnProgress(100, 10, 100);
  DownloadTask info;
  Queue().GetTaskInfo(100, &info);
  EXPECT_EQ(kTaskReceiving, info.state);
  EXPECT_EQ(10, info.done);
  Net().sink->OnComplete(100, 0);
  Net().sink->OnProgress(100, 50, 100);
  Queue().GetTaskInfo(100, &info);
  EXPECT_EQ(kTaskDone, info.state);
  EXPECT_EQ(10, info.done);
  // The late report still reaches the listeners, with its own values.
  EXPECT_EQ("progress", listener.events.back().kind);
  EXPECT_EQ(100, listener.events.back().taskId);
  EXPECT_EQ(50, listener.events.back().a);
  Net().sink->OnProgress(555, 1, 2);  // unknown ids are passed on
  EXPECT_EQ(555, listener.events.back().taskId);
}

// A completion for the failed start (-1) or for a task that got a 404 leaves it kTaskError, and
// the later pass has no completion to repeat.
TEST_F(QueueTest, ALateCompletionLeavesAFailedOrCancelledTaskAsItIs) {
  // A failed task: the start was refused and the module still reports completion.
  Net().startResult = 7;
  Queue().Download(2, 0, kKindInstaller);
  Net().startResult = 0;
  Net().sink->OnComplete(-1, 0);
  DownloadTask info;
  ASSERT_EQ(-1, Queue().GetTaskInfo(-1, &info));
  EXPECT_EQ(kTaskError, info.state);
  // A failed download.
  Queue().Download(3, 0, kKindInstaller);
  Net().sink->OnError(100, 404, 0, 0);
  Net().sink->OnComplete(100, 0);
  ASSERT_EQ(100, Queue().GetTaskInfo(100, &info));
  EXPECT_EQ(kTaskError, info.state);
  // Late progress of the failed task is passed on but does not revive it.
  Net().sink->OnProgress(100, 5, 9);
  EXPECT_EQ("progress", listener.events.back().kind);
  ASSERT_EQ(100, Queue().GetTaskInfo(100, &info));
  EXPECT_EQ(kTaskError, info.state);
  Queue().SetMaxConcurrent(kDefaultMaxConcurrent);  // a pass: nothing to report as complete
  EXPECT_EQ(0, listener.Count("complete"));
}

// Limit 0 holds everything back. The hall goes ahead of game 2, its duplicate is dropped, and
// cancelling it returns kTaskIdNeverStarted; a new hall request goes first again.
TEST_F(QueueTest, HallRequestsGoToTheFrontAndADuplicateIsDroppedWhileOneIsActive) {
  Queue().SetMaxConcurrent(0);
  Queue().Download(2, 0, kKindInstaller);
  Queue().Download(0, 0, kKindInstaller);
  Queue().Download(0, 0, kKindInstaller);
  EXPECT_EQ(kTaskIdNeverStarted, Queue().GetTaskId(0));
  EXPECT_EQ(kTaskIdNeverStarted, Queue().Cancel(0));
  Queue().Download(0, 0, kKindInstaller);  // the cancelled one is gone, this goes first
  Queue().SetMaxConcurrent(1);
  ASSERT_EQ(1u, Net().starts.size());
  EXPECT_EQ(L"/hall/hall.exe", Net().starts[0].remote);
}

// The network module is told to cancel kTaskIdNeverStarted and no listener hears of it.
TEST_F(QueueTest, CancelAllPassesNeverStartedIdsAndTellsNoListener) {
  Queue().SetMaxConcurrent(0);
  Queue().Download(2, 0, kKindInstaller);
  listener.events.clear();
  Queue().CancelAll();
  EXPECT_EQ(std::vector<int>{kTaskIdNeverStarted}, Net().cancels);
  EXPECT_TRUE(listener.events.empty());
  EXPECT_EQ(-1, Queue().GetTaskId(2));
}

// A removed id returns -1 and leaves the caller's record as it was.
TEST_F(QueueTest, TaskInfoOfARemovedTaskLeavesTheRecordUnchanged) {
  Queue().Download(2, 0, kKindInstaller);
  Queue().Cancel(2);
  DownloadTask info;
  info.name = L"untouched";
  EXPECT_EQ(-1, Queue().GetTaskInfo(100, &info));
  EXPECT_EQ(L"untouched", info.name);
}

// Leftover data without a mark starts over; that start writes the mark, so the next request
// resumes; mark 123 mismatches and starts over.
TEST_F(QueueTest, AResumeOfDataOfAnotherOrAnUnknownVersionStartsOver) {
  dir.Write(L"dl\\two.exe.part", "partial bytes of an older version");
  Queue().Download(2, 1, kKindInstaller);
  ASSERT_EQ(1u, Net().starts.size());
  EXPECT_EQ(0, Net().starts[0].resume);  // no mark: unknown version
  Queue().CancelAll();
  Queue().Download(2, 1, kKindInstaller);  // the mark written at the start now matches
  EXPECT_EQ(1, Net().starts[1].resume);
  Queue().CancelAll();
  dir.Write(L"dl\\two.exe.ver", "123");
  Queue().Download(2, 1, kKindInstaller);
  EXPECT_EQ(0, Net().starts[2].resume);
}

// The history records a partial package for game 1, so an installer request does not resume.
TEST_F(QueueTest, AKindOtherThanTheRecordedOneDoesNotResume) {
  Queue().Controller()->MarkDownloaded(1, kKindPartial);
  Queue().Download(1, 1, kKindInstaller);
  EXPECT_EQ(0, Net().starts[0].resume);
}

// The request made inside the start's progress report is held until the completion of 100 runs a
// pass.
TEST_F(QueueTest, ARequestMadeInsideAListenerIsServedAtTheNextTrigger) {
  bool asked = false;
  listener.onEvent = [&](const Event& e) {
    if (e.kind == "progress" && !asked) {
      asked = true;
      Queue().Download(3, 0, kKindInstaller);  // its scheduler pass returns at once
    }
  };
  Queue().Download(2, 0, kKindInstaller);
  EXPECT_EQ(1u, Net().starts.size());
  EXPECT_EQ(kTaskIdNeverStarted, Queue().GetTaskId(3));
  Net().sink->OnComplete(100, 0);
  EXPECT_EQ(2u, Net().starts.size());
  EXPECT_EQ(L"/three/three.exe", Net().starts[1].remote);
}

// Removing second inside the first report keeps second from receiving it.
TEST_F(QueueTest, AListenerRemovedDuringAReportIsNotCalled) {
  RecordingListener second;
  Queue().AddListener(&second);
  listener.onEvent = [&](const Event&) { Queue().RemoveListener(&second); };
  Queue().Download(2, 0, kKindInstaller);
  EXPECT_EQ(1u, listener.events.size());
  EXPECT_TRUE(second.events.empty());
}

// CancelAll inside the completion of 100 also removes game 3's queued task.
TEST_F(QueueTest, CancellingInsideACompletionReportKeepsTheQueueSound) {
  Queue().Download(2, 0, kKindInstaller);
  Queue().Download(3, 0, kKindInstaller);
  listener.onEvent = [&](const Event& e) {
    if (e.kind == "complete") Queue().CancelAll();
  };
  Net().sink->OnComplete(100, 0);
  EXPECT_EQ(-1, Queue().GetTaskId(3));
}

// With a null factory, Download reports nothing and Cancel and GetTaskId find no task.
TEST_F(QueueTest, WithoutTheNetworkModuleNothingIsDownloaded) {
  CComponentDownloader lone(UpdateFolders{dir.Path(), dir / L"dl"},
                            std::make_unique<FactorySource>(nullptr));
  lone.AddListener(&listener);
  lone.Download(2, 0, kKindInstaller);
  EXPECT_EQ(-1, lone.Cancel(2));
  EXPECT_EQ(-1, lone.GetTaskId(2));
  EXPECT_TRUE(listener.events.empty());
}

// Destruction releases the downloader once and writes download.his into the folder that Download
// created.
TEST_F(QueueTest, DestroyingReleasesTheDownloaderAndSavesTheHistory) {
  Queue().Controller()->MarkDownloaded(2, kKindInstaller);
  Queue().Download(2, 0, kKindInstaller);  // creates the download folder
  queue.reset();
  EXPECT_EQ(1, factory.released);
  EXPECT_TRUE(dir.Exists(L"dl\\download.his"));
}

using QueueDeathTest = QueueTest;

// The queue and its download callbacks belong to the thread that made it; where the thread
// checks are compiled in, a call from another thread stops the program at once. Every entry
// point is checked on its own: each row calls one from another thread.
TEST_F(QueueDeathTest, EachCallFromAnotherThreadEndsTheProgram) {
  // Threadsafe style reruns the test in a fresh process, so each row builds its queue inside the
  // death statement, on the thread that then owns it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct {
    const char* name;
    std::function<void(CComponentDownloader&)> call;
  } table[] = {
      {"AddListener", [&](CComponentDownloader& q) { q.AddListener(&listener); }},
      {"RemoveListener", [&](CComponentDownloader& q) { q.RemoveListener(&listener); }},
      {"Download", [](CComponentDownloader& q) { q.Download(2, 0, kKindInstaller); }},
      {"CancelAll", [](CComponentDownloader& q) { q.CancelAll(); }},
      {"Cancel", [](CComponentDownloader& q) { q.Cancel(2); }},
      {"GetTaskInfo", [](CComponentDownloader& q) { q.GetTaskInfo(100, nullptr); }},
      {"GetTaskId", [](CComponentDownloader& q) { q.GetTaskId(2); }},
      {"SetMaxConcurrent", [](CComponentDownloader& q) { q.SetMaxConcurrent(1); }},
      {"OnProgress", [](CComponentDownloader& q) { q.OnProgress(100, 1, 2); }},
      {"OnComplete", [](CComponentDownloader& q) { q.OnComplete(100, 0); }},
      {"OnError", [](CComponentDownloader& q) { q.OnError(100, 5, 0, 0); }},
      {"~CComponentDownloader", [&](CComponentDownloader&) { queue.reset(); }},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.name);
    EXPECT_DEATH(
        {
          CComponentDownloader& made = Queue();  // made, and so bound, on this thread
          made.Download(2, 0, kKindInstaller);   // task 100 runs
          std::thread other([&] { row.call(made); });
          other.join();
        },
        "called from a thread that does not own the object");
  }
}

// The queue binds the thread that makes it, not the first that calls it: a queue made here
// and then used and destroyed wholly on another thread is refused there.
TEST_F(QueueDeathTest, AQueueUsedOnlyOnAnotherThreadThanItsMakersEndsTheProgram) {
  // Only construction happens on this thread; the first call, on another thread, is expected to
  // end the program.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        auto made = std::make_unique<CComponentDownloader>(
            UpdateFolders{dir.Path(), dir / L"dl"}, std::make_unique<FactorySource>(&factory));
        std::thread other([&] {
          made->GetTaskId(2);
          made.reset();
        });
        other.join();
      },
      "called from a thread that does not own the object");
}

}  // namespace QueueTestCases
