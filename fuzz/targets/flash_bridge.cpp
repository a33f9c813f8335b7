// The Flash ExternalInterface bridge's decoders over a movie's request or result text, read as
// integers or as numbers by the first byte. A request that decodes writes back into one that
// decodes to the same function and the same number of arguments.
#include <string>

#include "FuzzInput.h"
#include "ui/flash/FlashSerializer.h"

using namespace Ombra::Client::UI;
using Serializer = CFlashExternalInterfaceSerializer;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  OmbraFuzz::Selected input;
  if (!OmbraFuzz::Select(data, size, 2, &input)) return 0;
  const auto mode = input.choice == 1 ? FlashNumberDecode_AsInteger : FlashNumberDecode_AsNumber;
  const char* text = reinterpret_cast<const char*>(input.data);

  CFlashExternalInterfaceCall call;
  if (Serializer::DecodeInvoke(text, input.size, call, mode)) {
    const std::string again = Serializer::EncodeInvoke(call);
    CFlashExternalInterfaceCall back;
    FUZZ_CHECK(Serializer::DecodeInvoke(again.data(), again.size(), back, mode));
    FUZZ_CHECK(std::wstring(back.GetFunctionName()) == call.GetFunctionName());
    FUZZ_CHECK(back.GetArgumentsCount() == call.GetArgumentsCount());
  }
  CFlashArgument value;
  if (Serializer::DecodeResult(text, input.size, value, mode)) {
    const std::string again = Serializer::EncodeResult(value);
    CFlashArgument back;
    FUZZ_CHECK(Serializer::DecodeResult(again.data(), again.size(), back, mode));
  }
  return 0;
}
