// What a host sees of Talkcast.dll: the process-wide channel factory (CreateAVChanelFactory),
// one channel per peer, and the transporter and observer interfaces the host implements. The
// host makes every call, and its transporters deliver every received envelope, on the thread
// that first called CreateAVChanelFactory; that thread pumps messages (the frame timer) and
// has started GDI+ before creating a channel. The factory lives until the process ends.
#pragma once

#include <cstdint>

#include "video/channel/VideoInterfaces.h"

namespace Gdiplus {
class Bitmap;
}

namespace Ombra {
namespace Client {
namespace Utility {
namespace Talkcast {

class IAVChannel;

class ITransporterEvent {
 public:
  // One envelope from the peer; data is the transporter's and valid only during the call.
  virtual void OnReceive(const uint8_t* data, uint32_t length) = 0;

 protected:
  ~ITransporterEvent() = default;
};

// The host's carrier of envelopes to and from one peer.
class ITransporter {
 public:
  // The channel sets its event after creation and clears it (null) before it is deleted.
  virtual void SetEvent(ITransporterEvent* event) = 0;
  virtual void Unused() = 0;  // keeps its slot; never called
  // One envelope; the buffer is freed when the call returns.
  virtual void Send(const uint8_t* data, uint32_t length) = 0;

 protected:
  ~ITransporter() = default;
};

class ITransporterFactory {
 public:
  // Never asked for channel id 0; null refuses the channel.
  virtual ITransporter* CreateTransporter(int channelId) = 0;
  // Once per transporter obtained, on this same factory; null for channel id 0.
  virtual void ReleaseTransporter(ITransporter* transporter) = 0;

 protected:
  ~ITransporterFactory() = default;
};

class IAVChannelObserver {
 public:
  virtual void OnLocalImage(IAVChannel* channel) = 0;
  virtual void OnRemoteImage(IAVChannel* channel) = 0;

 protected:
  ~IAVChannelObserver() = default;
};

class IAVChannel {
 public:
  virtual void AddObserver(IAVChannelObserver* observer) = 0;
  virtual void RemoveObserver(IAVChannelObserver* observer) = 0;
  // Owned by the channel; valid until the next frame of its kind or the channel's release.
  virtual Gdiplus::Bitmap* GetLocalImage() = 0;
  virtual Gdiplus::Bitmap* GetRemoteImage() = 0;
  virtual void SetVideoProvider(IVideoDataProvider* provider) = 0;
  virtual void SetVideoDecoder(IVideoDecoder* decoder) = 0;
  virtual void SetVideoEncoder(IVideoEncoder* encoder) = 0;
  virtual void SetTransporter(ITransporter* transporter) = 0;

 protected:
  ~IAVChannel() = default;
};

class IAVChannelFactory {
 public:
  // Borrowed; replaces any earlier one (whose transporters go back to it).
  virtual void SetTransporterFactory(ITransporterFactory* factory) = 0;
  // Null for id -1, without a transporter factory, or when a part cannot be made. A second
  // call with a live id returns the same channel and counts one more reference.
  virtual IAVChannel* CreateChannel(int channelId) = 0;
  virtual void ReleaseChannel(IAVChannel* channel) = 0;
  virtual void Reserved(void* unused) = 0;

 protected:
  ~IAVChannelFactory() = default;
};

}  // namespace Talkcast
}  // namespace Utility
}  // namespace Client
}  // namespace Ombra

// The module's one export; the factory is made on the first call, null when it cannot be.
extern "C" Ombra::Client::Utility::Talkcast::IAVChannelFactory* CreateAVChanelFactory();
