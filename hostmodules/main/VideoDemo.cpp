/*
 * Runs Camrill.dll's video engine with two users whose outgoing datagrams are looped straight back
 * in, lets a frame-writer process feed it, then checks that the remote user's decoded frame
 * matches the local one. Run sets up the engine and the loopback, waits until the remote user's
 * frame buffer reports an update, and takes both frames under the buffers' lock. It shuts the
 * engine down before saving and comparing. A small PNG encoder writes the frames uncompressed, and
 * FramePsnr scores the match against kVideoMinimumPsnr.
 */
#include "hostmodules/main/VideoDemo.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "hostmodules/main/FrameWriter.h"
#include "hostmodules/main/MessagePump.h"
#include "hostmodules/main/ProgramFolder.h"
#include "utility/ScopedHandle.h"
#include "video/capture/UserBuffer.h"
#include "video/capture/VideoEngine.h"
#include "video/capture/VideoExportTransport.h"

namespace Ombra {
namespace HostModules {
namespace MainModule {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
// One frame is 320 × 240 × 3 = 230400 bytes; TakeFrame treats a smaller buffer as holding no
// frame.
constexpr size_t kFrameBytes = static_cast<size_t>(kWidth) * kHeight * 3;
constexpr uint32_t kPictureWaitMs = 15000;
// The hang guard of the wait for the frame buffers' lock "UserBuffer", ms (DemoGuardMs): the
// engine's threads, and any other program of the engine, hold it while they copy one frame.
constexpr uint32_t kFrameLockWaitMs = 1000;

// Every datagram the engine sends to a user comes back as received from that user.
class CLoopbackTransport final : public CVideoExportTransport {
 public:
  // Counts the datagram and feeds it back under the same user number, so what the engine sends to
  // a user is received as coming from that user; returning length reports every byte as sent.
  int SendData(unsigned long uin, char* data, int length) override {
    ++m_datagrams;
    GetVideoEngine().ReciveData(uin, data, length);
    return length;
  }
  unsigned m_datagrams = 0;
};

// Copies a user's frame into frame, under the frame buffers' lock; frame stays empty when the
// user has no frame buffer. False when the lock did not come within its hang guard.
bool TakeFrame(CUserBuffer& buffer, std::vector<uint8_t>& frame) {
  // A missing buffer, or one too small for a full frame, is not a lock failure: it returns true
  // with frame left empty, and Run then reports that the frame did not arrive.
  if (buffer.GetBufferPtr() == nullptr || buffer.GetPixelBytes() < kFrameBytes) return true;
  if (!buffer.Lock(DemoGuardMs(kFrameLockWaitMs))) return false;
  const uint8_t* pixels = static_cast<const uint8_t*>(buffer.GetBufferPtr());
  frame.assign(pixels, pixels + kFrameBytes);
  // The update flag is cleared while the lock is still held.
  buffer.SetbUpdate(0);
  buffer.Unlock(0);
  return true;
}

// ---- a small PNG writer: 8-bit RGB, stored (uncompressed) deflate blocks

uint32_t Crc32(const uint8_t* data, size_t length, uint32_t crc = 0) {
  // Reflected CRC-32 as PNG chunks need, one bit at a time; 0u - (crc & 1) is all ones when the
  // low bit is set and zero otherwise, so the polynomial is applied without a branch.
  crc = ~crc;
  for (size_t i = 0; i < length; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

void PutBig32(std::vector<uint8_t>& out, uint32_t value) {
  // Most significant byte first, as PNG stores lengths, sizes and CRCs.
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& body) {
  PutBig32(out, static_cast<uint32_t>(body.size()));
  // The CRC covers the type and the body but not the length, so it starts after the length just
  // written.
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), body.begin(), body.end());
  PutBig32(out, Crc32(out.data() + start, out.size() - start));
}

// pixels: bottom-up BGR rows, as the frame buffers hold them.
bool WriteFramePng(const std::wstring& path, const std::vector<uint8_t>& pixels) {
  std::vector<uint8_t> raw;
  raw.reserve(kFrameBytes + kHeight);
  // Rows are read from last to first because the buffer is bottom-up, and each pixel's bytes are
  // swapped from BGR to RGB. With one filter byte per row, raw holds 230400 + 240 = 230640 bytes.
  for (int y = kHeight - 1; y >= 0; --y) {
    raw.push_back(0);  // no filter
    const uint8_t* row = pixels.data() + static_cast<size_t>(y) * kWidth * 3;
    for (int x = 0; x < kWidth; ++x) {
      raw.push_back(row[x * 3 + 2]);
      raw.push_back(row[x * 3 + 1]);
      raw.push_back(row[x * 3]);
    }
  }
  std::vector<uint8_t> zlib = {0x78, 0x01};
  constexpr size_t kStoredBlock = 65535;
  uint32_t a = 1, b = 0;
  // A stored block holds at most 65535 bytes, so 230640 bytes take three full blocks and a last
  // one of 34035. Each block header is the final-block flag, set only on the last block, then the
  // length and its ones' complement, both low byte first.
  for (size_t offset = 0; offset < raw.size(); offset += kStoredBlock) {
    const size_t length = raw.size() - offset < kStoredBlock ? raw.size() - offset : kStoredBlock;
    zlib.push_back(offset + length == raw.size() ? 1 : 0);
    zlib.push_back(static_cast<uint8_t>(length));
    zlib.push_back(static_cast<uint8_t>(length >> 8));
    zlib.push_back(static_cast<uint8_t>(~length));
    zlib.push_back(static_cast<uint8_t>(~length >> 8));
    zlib.insert(zlib.end(), raw.begin() + offset, raw.begin() + offset + length);
  }
  // The zlib trailer is the Adler-32 sum of the uncompressed bytes, written most significant byte
  // first.
  for (uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  PutBig32(zlib, (b << 16) | a);

  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  PutBig32(header, kWidth);
  PutBig32(header, kHeight);
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter, no interlace
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", zlib);
  PutChunk(png, "IEND", {});

  // CREATE_ALWAYS replaces a picture left by an earlier run; the result is true only when the
  // whole buffer was written.
  Client::Utility::CScopedHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr,
                                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  return file.IsValid() &&
         WriteFile(file.Get(), png.data(), static_cast<DWORD>(png.size()), &written, nullptr) &&
         written == png.size();
}

}  // namespace

double FramePsnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  // Empty input or differing sizes give 0, which is always below kVideoMinimumPsnr.
  if (a.empty() || a.size() != b.size()) return 0;
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const double d = static_cast<double>(a[i]) - b[i];
    sum += d * d;
  }
  // Identical bytes would divide by zero, so they return a fixed 99. Otherwise, if every byte is
  // off by 1, sum equals the size and the result is 10 × log10(65025) ≈ 48.1 dB.
  return sum == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 * static_cast<double>(a.size()) / sum);
}

bool CVideoDemo::Run() {
  CVideoEngine& engine = GetVideoEngine();
  CLoopbackTransport loopback;
  // The transport is installed before the player starts.
  engine.Init(kVideoLocalUser, kWidth, kHeight, nullptr, "");
  engine.AddUser(kVideoLocalUser);
  engine.AddUser(kVideoRemoteUser);
  engine.SetVideoTransport(&loopback);
  engine.SendUser(kVideoRemoteUser, 1);
  engine.StartMediaPlayer(1);
  Say(L"video: Camrill.dll engine for users 1001 (local) and 2002 (remote), cross-wired through a "
      L"loopback; "
      L"frames from the frame writer's shared memory VIDEOSHAREMEM");

  CUserBuffer local(kVideoLocalUser, kWidth, kHeight, "QMZ");
  CUserBuffer remote(kVideoRemoteUser, kWidth, kHeight, "QMZ");
  CFrameWriter writer(m_output, L"video");
  // shown needs the writer started and the remote buffer's update flag set within the wait; the
  // writer is stopped in either case.
  bool shown = writer.Start(kPictureWaitMs) &&
               PumpUntil([&] { return remote.IsUpdate() == 1; }, kPictureWaitMs);
  writer.Stop(kPictureWaitMs);

  std::vector<uint8_t> written, decoded;
  // The local frame is taken first; if its lock times out, the remote one is not tried.
  const bool locked = TakeFrame(local, written) && TakeFrame(remote, decoded);
  // The engine's transport is cleared before Terminate because loopback lives on this stack frame
  // and is gone when Run returns.
  engine.SetVideoTransport(nullptr);
  engine.Terminate();
  Say(L"video: " + std::to_wstring(loopback.m_datagrams) +
      L" chunk datagrams went through the loopback");
  if (!locked) {
    Say(L"video: the frame buffers' lock \"UserBuffer\" was not free within " +
        std::to_wstring(DemoGuardMs(kFrameLockWaitMs)) + L" ms, so the frames were not taken");
    return false;
  }
  if (!shown || written.empty() || decoded.empty()) {
    Say(L"video: the remote user's frame did not arrive");
    return false;
  }
  // The remote frame is saved only when the written one was.
  const bool saved = WriteFramePng(ProgramPath(kVideoWrittenPng), written) &&
                     WriteFramePng(ProgramPath(kVideoRemotePng), decoded);
  Say(std::wstring(L"video: written frame saved as ") + kVideoWrittenPng +
      L", remote user's frame as " + kVideoRemotePng + (saved ? L"" : L" (saving failed)"));
  const double psnr = FramePsnr(written, decoded);
  wchar_t text[160];
  swprintf(text, 160, L"video: remote user's frame PSNR %.1f dB against the written one", psnr);
  Say(text);
  // Both pictures must be saved and the PSNR must reach kVideoMinimumPsnr.
  return saved && psnr >= kVideoMinimumPsnr;
}

}  // namespace MainModule
}  // namespace HostModules
}  // namespace Ombra
