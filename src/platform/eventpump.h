#pragma once

#include <memory>

class QTimer;

namespace rufblitz {

// How the program's wait loops yield to the window system: one call lets pending events run
// once. When nothing is pending it sleeps until an event arrives (port data, input, a window's
// timer) or `maxWaitMs` passes, whichever comes first, so that a wait costs no processor time
// while nothing happens and sees a reply as soon as it arrives.
class EventPump {
  public:
    virtual ~EventPump() = default;
    virtual void ProcessOnce(int maxWaitMs) = 0;
};

// The longest single sleep a wait asks for; a longer pause just sleeps again.
inline constexpr int MaxSleepMs = 24 * 60 * 60 * 1000;

class QtEventPump final : public EventPump {
  public:
    QtEventPump();
    ~QtEventPump() override;
    void ProcessOnce(int maxWaitMs) override;

  private:
    std::unique_ptr<QTimer> deadline_;
};

}  // namespace rufblitz
