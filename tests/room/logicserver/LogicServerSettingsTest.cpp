// Time-outs, candidate ports and the server table, from parsed documents.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "room/logicserver/LogicServerSettings.h"

namespace LogicServerSettingsTestCases {
using namespace Ombra::Client::Lobby::LogicServer;

namespace {

// The document is returned whether or not parsing succeeded. The readers are also tested on broken
// and empty text, so parse errors are not checked here.
TiXmlDocument Parse(const std::string& text) {
  TiXmlDocument document;
  document.Parse(text.c_str());
  return document;
}

// Wraps the given attributes in a LogicServer element at LobbyConfig/Config, the path the time-out
// reader looks at.
std::string LobbyConfig(const std::string& attributes) {
  return "<LobbyConfig><Config><LogicServer " + attributes + "/></Config></LobbyConfig>";
}

}  // namespace

// Both time-outs default to 15000 ms, and a configured value is kept only when it is larger. For
// example, LoginTimeout 10000 stays at 15000. Zero, negative or non-numeric values, a missing
// element and a broken or empty document all give the defaults. The heartbeat period is always
// 30000.
TEST(LogicServerTimeouts, ConfigurationCanOnlyLengthenThem) {
  struct Case {
    std::string xml;
    uint32_t connectMs;
    uint32_t loginMs;
  };
  const Case cases[] = {
      {LobbyConfig("ConnectTimeout=\"30000\" LoginTimeout=\"20000\""), 30000, 20000},
      {LobbyConfig("LoginTimeout=\"10000\""), 15000, 15000},
      {LobbyConfig("ConnectTimeout=\"15000\""), 15000, 15000},
      {LobbyConfig("ConnectTimeout=\"0\" LoginTimeout=\"-20000\""), 15000, 15000},
      {LobbyConfig("ConnectTimeout=\"soon\""), 15000, 15000},
      {"<LobbyConfig><Config/></LobbyConfig>", 15000, 15000},
      {"<LobbyConfig><Config><LogicServer", 15000, 15000},
      {"", 15000, 15000},
  };
  for (const Case& c : cases) {
    const LogicServerTimeouts timeouts = ReadLogicServerTimeouts(Parse(c.xml));
    EXPECT_EQ(timeouts.connectMs, c.connectMs) << c.xml;
    EXPECT_EQ(timeouts.loginMs, c.loginMs) << c.xml;
    EXPECT_EQ(timeouts.heartBeatPeriodMs, 30000u);
  }
}

// The configured port comes first, followed by 443, 80 and 8000, leaving out the one equal to it:
// 80 gives {80, 443, 8000}. Port 0 still leads the list.
TEST(CandidatePorts, ConfiguredPortFirstThenEachFallbackOnce) {
  typedef std::vector<uint16_t> Ports;
  EXPECT_EQ(BuildCandidatePorts(5000), (Ports{5000, 443, 80, 8000}));
  EXPECT_EQ(BuildCandidatePorts(80), (Ports{80, 443, 8000}));
  EXPECT_EQ(BuildCandidatePorts(443), (Ports{443, 80, 8000}));
  EXPECT_EQ(BuildCandidatePorts(8000), (Ports{8000, 443, 80}));
  EXPECT_EQ(BuildCandidatePorts(0), (Ports{0, 443, 80, 8000}));
}

// The first of two entries with ID 1 is kept. A port out of 0–65535, or a missing one, reads as 0.
// Entries with no IP, an empty IP, no ID or a non-numeric ID are skipped, and so are elements
// other than Server. UTF-8 attribute text becomes wide text. That leaves IDs 1, 2, 3, 4 and 10.
TEST(ServerTable, ReadsServersAndSkipsIncompleteOnes) {
  const ServerTable table =
      ReadServerTable(Parse("<Servers>"
                            "<Server ID=\"1\" IP=\"10.0.0.1\" Port=\"5000\" Name=\"one\"/>"
                            "<Server ID=\"1\" IP=\"10.0.0.9\" Port=\"5009\" Name=\"again\"/>"
                            "<Server ID=\"2\" IP=\"10.0.0.2\" Port=\"70000\"/>"
                            "<Server ID=\"3\" IP=\"10.0.0.3\" Port=\"-1\"/>"
                            "<Server ID=\"4\" IP=\"10.0.0.4\"/>"
                            "<Server ID=\"5\" Port=\"1\"/>"
                            "<Server ID=\"6\" IP=\"\"/>"
                            "<Server IP=\"10.0.0.7\"/>"
                            "<Server ID=\"x\" IP=\"10.0.0.8\"/>"
                            "<Other ID=\"9\" IP=\"10.0.0.9\"/>"
                            "<Server ID=\"10\" IP=\"\xE4\xB8\xAD.example\" Name=\"\xE4\xB8\xAD\"/>"
                            "</Servers>"));
  ASSERT_EQ(table.size(), 5u);
  EXPECT_EQ(table.at(1).ip, L"10.0.0.1");
  EXPECT_EQ(table.at(1).port, 5000);
  EXPECT_EQ(table.at(1).name, L"one");
  EXPECT_EQ(table.at(2).port, 0);
  EXPECT_EQ(table.at(3).port, 0);
  EXPECT_EQ(table.at(4).port, 0);
  EXPECT_EQ(table.at(4).name, L"");
  EXPECT_EQ(table.at(10).ip, L"\u4e2d.example");
  EXPECT_EQ(table.at(10).name, L"\u4e2d");
}

// An unterminated document, a root other than Servers, and empty text each give an empty table.
TEST(ServerTable, MissingOrBrokenDocumentGivesAnEmptyTable) {
  EXPECT_TRUE(ReadServerTable(Parse("<Servers><Server ID=\"1\" IP=\"a\"")).empty());
  EXPECT_TRUE(ReadServerTable(Parse("<Other><Server ID=\"1\" IP=\"a\"/></Other>")).empty());
  EXPECT_TRUE(ReadServerTable(Parse("")).empty());
}

}  // namespace LogicServerSettingsTestCases
