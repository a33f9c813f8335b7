// TimerHandler: the user's side of one timer. The runtime owns it from registration
// and deletes it with its timer; both callbacks run on the timer's work thread.
#pragma once

#include "netruntime/WirecoreApi.h"

class WIRECORE_API TimerHandler {
 public:
  virtual ~TimerHandler();
  virtual void onFirstExpired();
  virtual void onPeriodExpired();
};
