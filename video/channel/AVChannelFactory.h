// CAVChannelFactory: the process-wide channel factory behind CreateAVChanelFactory. It owns
// every channel with its encoder and decoder, counts the references of each channel id, and
// owns the one camera provider that all channels share. Transporters belong to the host's
// transporter factory; each goes back to the factory that made it, even after the host
// replaced or cleared its factory. A channel released inside one of its own calls (an
// observer's notification, a transporter's Send) goes, with its codecs and transporter, when
// that call returns. Made on the first CreateAVChanelFactory call, on the thread that then
// makes every call; never deleted.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "utility/ThreadChecker.h"
#include "video/channel/AVChannel.h"
#include "video/channel/LegacyVideoProvider.h"
#include "video/channel/Talkcast.h"
#include "video/channel/XvidVideoDecoder.h"
#include "video/channel/XvidVideoEncoder.h"

namespace Ombra {
namespace Client {
namespace Utility {
namespace Talkcast {

// Channel id that names no channel.
constexpr int kNoChannelId = -1;
// Channel id of the local picture alone: no transporter.
constexpr int kLocalChannelId = 0;
// What every channel's codecs are set up with.
constexpr int kChannelWidth = 320;
constexpr int kChannelHeight = 240;
constexpr int kChannelQuantiser = 5;
constexpr int kChannelKeyInterval = 20;

class CAVChannelFactory : public IAVChannelFactory, private IChannelIdleHandler {
 public:
  CAVChannelFactory();
  ~CAVChannelFactory();
  CAVChannelFactory(const CAVChannelFactory&) = delete;
  CAVChannelFactory& operator=(const CAVChannelFactory&) = delete;

  // The provider's start-up; true when the factory is usable.
  bool Startup();

  void SetTransporterFactory(ITransporterFactory* factory) override {
    OMBRA_ASSERT_THREAD(m_thread);
    m_transporterFactory = factory;
  }
  IAVChannel* CreateChannel(int channelId) override;
  void ReleaseChannel(IAVChannel* channel) override;
  void Reserved(void* unused) override {}

  CLegacyVideoProvider& Provider() { return m_provider; }
  // References held on a channel id, 0 when it has no channel.
  int ReferenceCount(int channelId) const;

 private:
  struct ChannelEntry {
    std::unique_ptr<CAVChannel> channel;
    int references = 1;
    std::unique_ptr<CxvidVideoEncoder> encoder;
    std::unique_ptr<CxvidVideoDecoder> decoder;
    ITransporter* transporter = nullptr;                // null for the local channel
    ITransporterFactory* transporterFactory = nullptr;  // the one that made the transporter
  };

  IAVChannel* MakeChannel(int channelId);
  // A released channel whose call has returned: destroyed now.
  void OnChannelIdle(CAVChannel* channel) override;
  // Deletes channel, decoder and encoder in that order, then gives the transporter back.
  static void Destroy(ChannelEntry& entry);

  CThreadChecker m_thread;  // the thread that made it: every call of the host and transporters
  ITransporterFactory* m_transporterFactory = nullptr;
  CLegacyVideoProvider m_provider;
  std::map<int, ChannelEntry> m_channels;
  // Released during one of their own calls; out of the map, destroyed when the call returns.
  std::vector<ChannelEntry> m_leaving;
};

}  // namespace Talkcast
}  // namespace Utility
}  // namespace Client
}  // namespace Ombra
