// A clock that moves only when it is read or slept on, so frame pacing can be checked exactly.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Clock.h"

namespace testing_support {

class FakeClock : public platform::Clock {
 public:
  int32_t NowMs() override {
    ++reads;
    const int32_t t = now;
    now += stepPerRead;
    return t;
  }
  void SleepMs(int32_t ms) override {
    sleeps.push_back(ms);
    now += ms;
  }

  int32_t now = 1000;
  int32_t stepPerRead = 1;  // a real clock moves while it is polled
  int32_t reads = 0;
  std::vector<int32_t> sleeps;
};

}  // namespace testing_support
