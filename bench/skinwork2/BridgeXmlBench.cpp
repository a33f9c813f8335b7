// Times the Flash bridge's XML on a result holding an array of 1,000 elements (numbers and
// strings, argument: element count): encoding the value and decoding the text, against
// TinyXML printing and parsing the same document alone. Blocks alternate after a warm-up;
// medians are printed as "name value" lines and the ratios.
//   bridge_xml_bench.exe [elements]
#include <cstdio>
#include <cstdlib>
#include <string>

#include <tinyxml.h>

#include "bench/BlockTimer.h"
#include "ui/flash/FlashSerializer.h"

using namespace Ombra::Client::UI;
using Ombra::Bench::NowUs;
using Ombra::Bench::RunInterleaved;
using Ombra::Bench::Side;

namespace {

// Each timed sample is the mean of kRepeats calls, so a fast call still runs long enough to be
// measured; kRounds is the number of rounds given to RunInterleaved.
const int kRepeats = 20;
const int kRounds = 15;

}  // namespace

int main(int argc, char** argv) {
  // With no argument the array holds 1,000 elements; a non-numeric argument makes atoi return 0
  // and leaves the array empty.
  const int count = argc > 1 ? std::atoi(argv[1]) : 1000;
  CFlashArgument value(0u, nullptr);
  for (int i = 0; i < count; ++i) {
    // Even indices append numbers i * 0.25 (index 4 gives 1.0) and odd indices append strings such
    // as "player 3", so each kind fills half the array.
    if (i % 2 == 0) {
      value.AppendToArray(CFlashArgument(i * 0.25));
    } else {
      value.AppendToArray(CFlashArgument((L"player " + std::to_wstring(i)).c_str()));
    }
  }
  // The text is encoded once, outside any timing. Both decode and tinyxml_parse read this same
  // text, and parsed is the TinyXML tree that tinyxml_print walks, so each pair of sides works on
  // one document.
  const std::string text = CFlashExternalInterfaceSerializer::EncodeResult(value);
  TiXmlDocument parsed;
  parsed.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
  // Every timed call adds something to sink, and sink sets the exit code, so the result of each
  // call is used.
  size_t sink = 0;

  Side encode("encode", [&] {
    const double start = NowUs();
    for (int i = 0; i < kRepeats; ++i)
      sink += CFlashExternalInterfaceSerializer::EncodeResult(value).size();
    return (NowUs() - start) / kRepeats;
  });
  Side print("tinyxml_print", [&] {
    const double start = NowUs();
    for (int i = 0; i < kRepeats; ++i) {
      TiXmlPrinter printer;
      parsed.Accept(&printer);
      sink += printer.Size();
    }
    return (NowUs() - start) / kRepeats;
  });
  Side decode("decode", [&] {
    const double start = NowUs();
    for (int i = 0; i < kRepeats; ++i) {
      CFlashArgument back;
      CFlashExternalInterfaceSerializer::DecodeResult(text.data(), text.size(), back,
                                                      FlashNumberDecode_AsNumber);
      sink += back.m_arrValue.size();
    }
    return (NowUs() - start) / kRepeats;
  });
  Side parse("tinyxml_parse", [&] {
    const double start = NowUs();
    for (int i = 0; i < kRepeats; ++i) {
      TiXmlDocument document;
      document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
      sink += document.Error() ? 0 : 1;
    }
    return (NowUs() - start) / kRepeats;
  });
  // The median fields printed below are read only after this call has run every side.
  RunInterleaved({&encode, &print, &decode, &parse}, kRounds);
  std::printf("bridge_elements %d\nbridge_text_bytes %u\n", count,
              static_cast<unsigned>(text.size()));
  std::printf(
      "bridge_encode_us %.1f\nbridge_tinyxml_print_us %.1f\nbridge_decode_us "
      "%.1f\nbridge_tinyxml_parse_us %.1f\n",
      encode.median, print.median, decode.median, parse.median);
  std::printf("ratio bridge_%d_encode_vs_tinyxml_print %.2f\n", count,
              encode.median / print.median);
  std::printf("ratio bridge_%d_decode_vs_tinyxml_parse %.2f\n", count,
              decode.median / parse.median);
  return sink == 0 ? 1 : 0;
}
