#include "video/channel/AVChannelFactory.h"

#include <new>
#include <utility>

namespace Ombra {
namespace Client {
namespace Utility {
namespace Talkcast {

// Bound to the thread that makes it, which every call must come from.
CAVChannelFactory::CAVChannelFactory() { OMBRA_ASSERT_THREAD(m_thread); }

CAVChannelFactory::~CAVChannelFactory() {
  for (auto& item : m_channels) Destroy(item.second);
  m_channels.clear();
  for (ChannelEntry& entry : m_leaving) Destroy(entry);
  m_leaving.clear();
}

bool CAVChannelFactory::Startup() { return m_provider.Startup(); }

IAVChannel* CAVChannelFactory::CreateChannel(int channelId) {
  OMBRA_ASSERT_THREAD(m_thread);
  if (channelId == kNoChannelId || m_transporterFactory == nullptr) return nullptr;
  const auto found = m_channels.find(channelId);
  if (found != m_channels.end()) {
    ++found->second.references;
    return found->second.channel.get();
  }
  try {
    return MakeChannel(channelId);
  } catch (...) {
    return nullptr;
  }
}

IAVChannel* CAVChannelFactory::MakeChannel(int channelId) {
  ChannelEntry entry;
  entry.channel.reset(new CAVChannel());
  entry.decoder.reset(new CxvidVideoDecoder());
  entry.encoder.reset(new CxvidVideoEncoder());
  entry.transporterFactory = m_transporterFactory;
  if (channelId != kLocalChannelId) {
    entry.transporter = m_transporterFactory->CreateTransporter(channelId);
    if (entry.transporter == nullptr) return nullptr;
  }
  if (entry.decoder->Init(kChannelWidth, kChannelHeight, kChannelQuantiser, kChannelKeyInterval) !=
          0 ||
      entry.encoder->Init(kChannelWidth, kChannelHeight, kChannelQuantiser, kChannelKeyInterval) !=
          0) {
    Destroy(entry);
    return nullptr;
  }
  auto inserted = m_channels.emplace(channelId, std::move(entry)).first;
  ChannelEntry& live = inserted->second;
  CAVChannel* channel = live.channel.get();
  // The first channel to take the provider starts the camera.
  channel->SetVideoProvider(&m_provider);
  channel->SetVideoDecoder(live.decoder.get());
  channel->SetVideoEncoder(live.encoder.get());
  channel->SetTransporter(live.transporter);
  return channel;
}

void CAVChannelFactory::ReleaseChannel(IAVChannel* channel) {
  OMBRA_ASSERT_THREAD(m_thread);
  if (channel == nullptr) return;
  for (auto item = m_channels.begin(); item != m_channels.end(); ++item) {
    if (static_cast<IAVChannel*>(item->second.channel.get()) != channel) continue;
    if (--item->second.references > 0) return;
    // Out of the map first: a host called back during teardown finds no half-gone channel.
    ChannelEntry entry = std::move(item->second);
    m_channels.erase(item);
    CAVChannel* leaving = entry.channel.get();
    if (leaving->InCall()) {
      // Inside the channel's own call (a host releasing it from its notification): the
      // channel, its codecs and its transporter go when that call returns.
      try {
        m_leaving.push_back(std::move(entry));
        leaving->ReleaseWhenIdle(this);
        return;
      } catch (...) {
        // No room to wait: the channel is kept until the process ends rather than freed
        // under the running call.
        entry.channel.release();
        entry.decoder.release();
        entry.encoder.release();
        return;
      }
    }
    Destroy(entry);
    return;
  }
}

void CAVChannelFactory::OnChannelIdle(CAVChannel* channel) {
  for (auto item = m_leaving.begin(); item != m_leaving.end(); ++item) {
    if (item->channel.get() != channel) continue;
    ChannelEntry entry = std::move(*item);
    m_leaving.erase(item);
    try {
      Destroy(entry);
    } catch (...) {
      // The host's ReleaseTransporter threw: nothing more is ours to undo.
    }
    return;
  }
}

int CAVChannelFactory::ReferenceCount(int channelId) const {
  const auto found = m_channels.find(channelId);
  return found == m_channels.end() ? 0 : found->second.references;
}

void CAVChannelFactory::Destroy(ChannelEntry& entry) {
  entry.channel.reset();
  entry.decoder.reset();
  entry.encoder.reset();
  if (entry.transporterFactory != nullptr)
    entry.transporterFactory->ReleaseTransporter(entry.transporter);
  entry.transporter = nullptr;
  entry.transporterFactory = nullptr;
}

}  // namespace Talkcast
}  // namespace Utility
}  // namespace Client
}  // namespace Ombra

namespace {
Ombra::Client::Utility::Talkcast::CAVChannelFactory* g_factory = nullptr;
}

extern "C" Ombra::Client::Utility::Talkcast::IAVChannelFactory* CreateAVChanelFactory() {
  using Ombra::Client::Utility::Talkcast::CAVChannelFactory;
  if (g_factory != nullptr) return g_factory;
  try {
    std::unique_ptr<CAVChannelFactory> factory(new CAVChannelFactory());
    if (!factory->Startup()) return nullptr;
    // Lives until the process ends: its timer window and the engine stay with it.
    g_factory = factory.release();
  } catch (...) {
    return nullptr;
  }
  return g_factory;
}
