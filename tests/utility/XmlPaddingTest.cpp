// The loader's padding, tested on the loader itself: its padded copy of a text is placed at
// the end of readable memory (this program replaces operator new for that one allocation), so
// TinyXML's read past the NUL of a text that ends inside a UTF-8 character faults at once
// unless the padding covers it. A program of its own: the replacement serves only these cases.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "tests/support/GuardedMemory.h"
#include "tests/support/HostileXml.h"
#include "utility/XmlConfig.h"

using Ombra::Client::Utility::ParseXmlDocument;
using Ombra::TestSupport::CGuardedMemory;

namespace {

// The next allocation of a size in [from, to] ends at a no-access page. Set and used by the
// test's own thread only; no other thread of this program allocates meanwhile.
struct GuardedAllocation {
  size_t from = 0;
  size_t to = 0;  // 0: nothing armed
  alignas(CGuardedMemory) unsigned char storage[sizeof(CGuardedMemory)];
  CGuardedMemory* memory = nullptr;  // in storage while a guarded block lives
};
GuardedAllocation g_guarded;

void* GuardedOrNull(size_t size) {
  if (g_guarded.to == 0 || size < g_guarded.from || size > g_guarded.to ||
      g_guarded.memory != nullptr) {
    return nullptr;
  }
  g_guarded.to = 0;
  g_guarded.memory = new (g_guarded.storage) CGuardedMemory(size);  // placement: no allocation
  return g_guarded.memory->Data();
}

bool FreedGuarded(void* block) {
  if (g_guarded.memory == nullptr || block != g_guarded.memory->Data()) return false;
  g_guarded.memory->~CGuardedMemory();
  g_guarded.memory = nullptr;
  return true;
}

}  // namespace

void* operator new(size_t size) {
  if (void* guarded = GuardedOrNull(size)) return guarded;
  if (void* block = std::malloc(size != 0 ? size : 1)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept {
  if (block != nullptr && !FreedGuarded(block)) std::free(block);
}
void operator delete(void* block, size_t) noexcept { operator delete(block); }

namespace {

// The loader's copy is the first allocation of a size just above the text's in the parse.
TEST(XmlPadding, TheLoadersCopyEndsBeyondWhatTinyXmlReadsPastTheNul) {
  for (const char* text : Ombra::TestSupport::kCutXmlTexts) {
    for (TiXmlEncoding encoding : {TIXML_ENCODING_UTF8, TIXML_DEFAULT_ENCODING}) {
      const std::string bytes(text);
      TiXmlDocument document;
      g_guarded.from = bytes.size() + 1;
      g_guarded.to = bytes.size() + 64;
      EXPECT_FALSE(ParseXmlDocument(document, bytes.data(), bytes.size(), encoding)) << text;
      EXPECT_EQ(0u, g_guarded.to) << "the loader made no copy of " << text;
      g_guarded.to = 0;
    }
  }
}

}  // namespace
