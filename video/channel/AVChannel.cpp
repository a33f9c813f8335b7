#include "video/channel/AVChannel.h"

#include <windows.h>
#include <objidl.h>  // IStream and PROPID, which WIN32_LEAN_AND_MEAN leaves out
#include <gdiplus.h>

#include <new>

#include "video/channel/VideoWire.h"

namespace Ombra {
namespace Client {
namespace Utility {
namespace Talkcast {

namespace {

// A GDI+ bitmap over header and pixels (not copied); null when it cannot be made.
Gdiplus::Bitmap* MakeBitmap(const BITMAPINFO* header, const void* pixels) {
  Gdiplus::Bitmap* bitmap = new Gdiplus::Bitmap(header, const_cast<void*>(pixels));
  if (bitmap != nullptr && bitmap->GetLastStatus() != Gdiplus::Ok) {
    delete bitmap;
    bitmap = nullptr;
  }
  return bitmap;
}

}  // namespace

CAVChannel::CCallScope::~CCallScope() {
  if (--m_channel->m_callDepth > 0 || m_channel->m_idleHandler == nullptr) return;
  // Last: the handler deletes the channel, and nothing of it is touched afterwards.
  m_channel->m_idleHandler->OnChannelIdle(m_channel);
}

void CAVChannel::BitmapDelete::operator()(Gdiplus::Bitmap* bitmap) const { delete bitmap; }

// Bound to the thread that makes it: the factory's.
CAVChannel::CAVChannel() { OMBRA_ASSERT_THREAD(m_thread); }

CAVChannel::~CAVChannel() {
  // The transporter may outlive us with the host: it must not deliver to a deleted channel.
  if (m_transporter != nullptr) m_transporter->SetEvent(nullptr);
  if (m_provider != nullptr) m_provider->RemoveConsumer(this);
  if (m_decoder != nullptr) m_decoder->RemoveListener(this);
  if (m_encoder != nullptr) m_encoder->RemoveListener(this);
  m_localImage.reset();
  m_remoteImage.reset();
}

void CAVChannel::SetVideoProvider(IVideoDataProvider* provider) {
  m_provider = provider;
  if (provider != nullptr) provider->AddConsumer(this);
}

void CAVChannel::SetVideoDecoder(IVideoDecoder* decoder) {
  m_decoder = decoder;
  if (decoder != nullptr) decoder->AddListener(this);
}

void CAVChannel::SetVideoEncoder(IVideoEncoder* encoder) {
  m_encoder = encoder;
  if (encoder != nullptr) encoder->AddListener(this);
}

void CAVChannel::SetTransporter(ITransporter* transporter) {
  m_transporter = transporter;
  if (transporter != nullptr) transporter->SetEvent(this);
}

void CAVChannel::OnVideoData(const BITMAPINFO* header, const void* pixels) {
  OMBRA_ASSERT_THREAD(m_thread);
  if (header == nullptr || pixels == nullptr) return;
  CCallScope call(this);
  try {
    m_localImage.reset();
    m_localImage.reset(MakeBitmap(header, pixels));
    m_observers.Fire(&IAVChannelObserver::OnLocalImage, static_cast<IAVChannel*>(this));
    // Released by an observer: the frame goes no further.
    if (m_encoder != nullptr && m_idleHandler == nullptr)
      m_encoder->Encode(pixels, header->bmiHeader.biSizeImage);
  } catch (...) {
    // Out of memory: the frame is lost, the channel stays usable.
  }
}

void CAVChannel::OnDecoded(const BITMAPINFO* header, const void* pixels) {
  if (header == nullptr || pixels == nullptr) return;
  CCallScope call(this);
  // The decoder's pixels live only during this call: the bitmap gets a copy, and the old
  // bitmap goes before the pixels it refers to.
  m_remoteImage.reset();
  const size_t size = header->bmiHeader.biSizeImage;
  m_remotePixels.assign(static_cast<const uint8_t*>(pixels),
                        static_cast<const uint8_t*>(pixels) + size);
  m_remoteImage.reset(MakeBitmap(header, m_remotePixels.data()));
  m_observers.Fire(&IAVChannelObserver::OnRemoteImage, static_cast<IAVChannel*>(this));
}

void CAVChannel::OnEncoded(const uint8_t* piece, uint32_t length) {
  if (piece == nullptr || length == 0 || m_transporter == nullptr || m_idleHandler != nullptr)
    return;
  CCallScope call(this);
  m_envelope.resize(kEnvelopeHeaderSize + static_cast<size_t>(length));
  const size_t written =
      WriteEnvelope(m_envelope.data(), m_envelope.size(), kEnvelopeTypeVideo, piece, length);
  if (written == 0) return;
  m_transporter->Send(m_envelope.data(), static_cast<uint32_t>(written));
}

void CAVChannel::OnReceive(const uint8_t* data, uint32_t length) {
  OMBRA_ASSERT_THREAD(m_thread);
  if (data == nullptr || length == 0) return;
  EnvelopeHeader envelope;
  const uint8_t* payload = nullptr;
  if (!ReadEnvelope(data, length, envelope, payload)) return;
  if (envelope.type != kEnvelopeTypeVideo || m_decoder == nullptr) return;
  CCallScope call(this);
  try {
    m_decoder->OnPiece(payload, envelope.payloadLength);
  } catch (...) {
    // Out of memory: the piece is lost, the channel stays usable.
  }
}

}  // namespace Talkcast
}  // namespace Utility
}  // namespace Client
}  // namespace Ombra
