// PeriodicalProtocolBase: a protocol that sends one request periodically (the heartbeat).
// Between Start and Stop a window timer of its own fires every period; a send happens at a
// timer message that comes more than half a period after the previous send, so early or
// doubled timer messages are skipped and a late one sends once without catching up.
// UI thread only (the timer window belongs to the constructing thread); the destructor stops
// the timer before the window goes.
#pragma once

#include <windows.h>

#include <cstdint>

#include "room/protocol/ProtocolBase.h"
#include "utility/TimerUser.h"

namespace Ombra {
namespace Client {
namespace Protocol {

// Timer number of the periodic send, on the protocol's own timer window.
constexpr UINT kPeriodicTimerId = 820425;

// Milliseconds of elapsed real time; 64 bits, so differences never wrap.
typedef uint64_t (*MonotonicClock)();
inline uint64_t SystemMonotonicClock() { return GetTickCount64(); }

template <class TProtocol, class TEvent>
class PeriodicalProtocolBase : public CProtocolBase<TProtocol, TEvent>, public Utility::CTimerUser {
 public:
  PeriodicalProtocolBase() = default;
  ~PeriodicalProtocolBase() override { Stop(); }

  // Slot 3: the derived protocol's periodic request.
  virtual void SendPeriodic() = 0;

  // Starts (or restarts with another period) the periodic send; the first send comes one
  // period from now. The same period while running changes nothing.
  void Start(uint32_t periodMs) {
    if (m_running && m_period == periodMs) return;
    Stop();
    SetTimer(kPeriodicTimerId, periodMs);
    m_lastSend = m_clock();
    m_period = periodMs;
    m_running = true;
  }

  void Stop() {
    if (!m_running) return;
    KillTimer(kPeriodicTimerId);
    m_period = 0;
    m_lastSend = 0;
    m_running = false;
  }

  bool IsRunning() const { return m_running; }
  uint32_t GetPeriod() const { return m_period; }

  void OnTimer(UINT id) override {
    if (id != kPeriodicTimerId || !m_running) return;
    const uint64_t now = m_clock();
    if (now <= m_lastSend) return;
    if (static_cast<double>(now - m_lastSend) > static_cast<double>(m_period) * 0.5) {
      SendPeriodic();
      m_lastSend = m_clock();
    }
  }

  // Tests drive the timing rule with a clock of their own.
  void SetClock(MonotonicClock clock) {
    m_clock = clock != nullptr ? clock : &SystemMonotonicClock;
  }

 private:
  bool m_running = false;
  uint32_t m_period = 0;    // ms; 0 while stopped
  uint64_t m_lastSend = 0;  // clock value at Start or at the last periodic send
  MonotonicClock m_clock = &SystemMonotonicClock;
};

}  // namespace Protocol
}  // namespace Client
}  // namespace Ombra
