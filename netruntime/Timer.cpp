/*
 * A timer owns its handler and deletes it when destroyed; the empty handler bodies let a user
 * override only the callback it needs.
 */
#include "netruntime/Timer.h"

TimerHandler::~TimerHandler() {}

void TimerHandler::onFirstExpired() {}

void TimerHandler::onPeriodExpired() {}

Timer::Timer(unsigned id, long long firstDelay, long long period, TimerHandler* handler)
    : m_id(id),
      m_fireCount(0),
      m_firstDelay(firstDelay),
      m_period(period),
      m_handler(handler),
      m_elem(this) {}

Timer::~Timer() { delete m_handler; }

unsigned Timer::GetID() { return m_id; }

long long Timer::GetFirstDelay() { return m_firstDelay; }

long long Timer::GetPeriod() { return m_period; }

int Timer::GetFireCount() { return m_fireCount; }

HeapElem* Timer::GetHeapElem() { return &m_elem; }

void Timer::Fire() {
  // Counted before the null check, so a timer without a handler still counts; count holds the
  // previous value, which is 0 on the first firing.
  int count = m_fireCount++;
  if (!m_handler) return;
  try {
    if (count == 0)
      m_handler->onFirstExpired();
    else
      m_handler->onPeriodExpired();
  } catch (...) {
    // A user's handler must not end the work thread.
  }
}
