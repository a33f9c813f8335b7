// CAVChannel: one peer's video. Local frames from the provider become the local image and
// go to the encoder; the encoder's pieces leave through the transporter in envelopes; the
// peer's envelopes go to the decoder, whose pictures become the remote image. Observers hear
// of each new image. Made and deleted by the channel factory on its thread; it does not own
// the provider, encoder, decoder or transporter, and detaches from each when deleted.
// Images: the local bitmap refers to the provider's pixel buffer (which lives as long as the
// provider); the remote bitmap refers to the channel's own copy of the decoded pixels, made
// with the bitmap and freed right after it. Both are the channel's; callers only borrow them.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "utility/ListenerRegistry.h"
#include "utility/ThreadChecker.h"
#include "video/channel/Talkcast.h"

namespace Ombra {
namespace Client {
namespace Utility {
namespace Talkcast {

class CAVChannel;

// Told when the outermost running call into a channel returns; it may delete the channel.
class IChannelIdleHandler {
 public:
  virtual void OnChannelIdle(CAVChannel* channel) = 0;
};

class CAVChannel : public IAVChannel,
                   public IVideoDataConsumer,
                   public IVideoDecoderEvent,
                   public IVideoEncoderEvent,
                   public ITransporterEvent {
 public:
  CAVChannel();
  ~CAVChannel();
  CAVChannel(const CAVChannel&) = delete;
  CAVChannel& operator=(const CAVChannel&) = delete;

  void AddObserver(IAVChannelObserver* observer) override { m_observers.Add(observer); }
  void RemoveObserver(IAVChannelObserver* observer) override { m_observers.Remove(observer); }
  Gdiplus::Bitmap* GetLocalImage() override { return m_localImage.get(); }
  Gdiplus::Bitmap* GetRemoteImage() override { return m_remoteImage.get(); }
  void SetVideoProvider(IVideoDataProvider* provider) override;
  void SetVideoDecoder(IVideoDecoder* decoder) override;
  void SetVideoEncoder(IVideoEncoder* encoder) override;
  void SetTransporter(ITransporter* transporter) override;

  void OnVideoData(const BITMAPINFO* header, const void* pixels) override;
  void OnDecoded(const BITMAPINFO* header, const void* pixels) override;
  void OnEncoded(const uint8_t* piece, uint32_t length) override;
  void OnReceive(const uint8_t* data, uint32_t length) override;

  // True while one of the channel's calls runs: a release waits for its end.
  bool InCall() const { return m_callDepth > 0; }
  // handler hears once, when the outermost running call returns, that the channel may go.
  // The rest of that call does no more work for the channel (no further piece is sent).
  void ReleaseWhenIdle(IChannelIdleHandler* handler) { m_idleHandler = handler; }

 private:
  // Counts a call into the channel; the outermost one hands a waiting release over last.
  class CCallScope {
   public:
    explicit CCallScope(CAVChannel* channel) : m_channel(channel) { ++channel->m_callDepth; }
    ~CCallScope();
    CCallScope(const CCallScope&) = delete;
    CCallScope& operator=(const CCallScope&) = delete;

   private:
    CAVChannel* const m_channel;
  };

  struct BitmapDelete {
    void operator()(Gdiplus::Bitmap* bitmap) const;
  };
  using BitmapPtr = std::unique_ptr<Gdiplus::Bitmap, BitmapDelete>;

  CThreadChecker m_thread;  // the thread that made it: every call of the host and transporters
  TListenerRegistry<IAVChannelObserver> m_observers;
  BitmapPtr m_localImage;
  std::vector<uint8_t> m_remotePixels;  // the remote image's pixels; outlive it
  BitmapPtr m_remoteImage;
  IVideoDataProvider* m_provider = nullptr;
  IVideoDecoder* m_decoder = nullptr;
  IVideoEncoder* m_encoder = nullptr;
  ITransporter* m_transporter = nullptr;
  std::vector<uint8_t> m_envelope;  // the outgoing envelope, reused
  int m_callDepth = 0;
  IChannelIdleHandler* m_idleHandler = nullptr;  // set by a release made during a call
};

}  // namespace Talkcast
}  // namespace Utility
}  // namespace Client
}  // namespace Ombra
