// The UTF-8 and UTF-16 conversions: the input read as UTF-8 and, two bytes a unit, as UTF-16.
// Valid UTF-8 converts back to itself; a text that does not fit is stored empty, never cut;
// the measured length agrees with the conversion.
#include <cstring>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "utility/Utf8.h"

using namespace Ombra::Client::Utility;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string utf8(reinterpret_cast<const char*>(data),
                         strnlen(reinterpret_cast<const char*>(data), size));
  std::wstring wide;
  if (Utf8ToWideString(utf8.c_str(), wide)) {
    std::string back;
    FUZZ_CHECK(WideToUtf8String(wide.c_str(), back));
    FUZZ_CHECK(back == utf8);
    FUZZ_CHECK(Utf8Length(wide.c_str()) == static_cast<int>(utf8.size()));
    // Into buffers of every size around the needed one: whole or empty.
    const int needed = static_cast<int>(wide.size()) + 1;
    for (int room = needed - 2; room <= needed; ++room) {
      if (room <= 0) continue;
      std::vector<wchar_t> out(static_cast<size_t>(room), L'x');
      FUZZ_CHECK(Utf8ToWide(out.data(), utf8.c_str(), room) == out.data());
      const std::wstring stored(out.data());
      FUZZ_CHECK(stored.empty() || stored == wide);
      if (room == needed) FUZZ_CHECK(stored == wide);
    }
  } else {
    wchar_t out[16];
    FUZZ_CHECK(Utf8ToWide(out, utf8.c_str(), 16) == nullptr);
  }
  // UTF-16 from the same bytes: lone surrogates become U+FFFD, so the way out always works.
  std::wstring units;
  for (size_t i = 0; i + 1 < size; i += 2) {
    const wchar_t unit = static_cast<wchar_t>(data[i] | (data[i + 1] << 8));
    if (unit == 0) break;
    units.push_back(unit);
  }
  std::string out;
  FUZZ_CHECK(WideToUtf8String(units.c_str(), out));
  FUZZ_CHECK(Utf8Length(units.c_str()) == static_cast<int>(out.size()));
  std::vector<char> bytes(out.size() + 1);
  FUZZ_CHECK(WideToUtf8(bytes.data(), units.c_str(), static_cast<int>(bytes.size())) ==
             bytes.data());
  FUZZ_CHECK(out == bytes.data());
  return 0;
}
