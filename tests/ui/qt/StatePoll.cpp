// The polling behind StatePoll.
#include "StatePoll.h"

#include <utility>

namespace {

constexpr std::chrono::milliseconds kInterval(10);

}  // namespace

StatePoll::StatePoll(std::function<bool()> ready, std::function<void()> act,
                     std::function<void()> giveUp, std::chrono::milliseconds limit)
    : m_ready(std::move(ready)),
      m_act(std::move(act)),
      m_giveUp(std::move(giveUp)),
      m_deadline(limit) {
  QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { Look(); });
  m_timer.start(kInterval);
}

void StatePoll::Look() {
  if (m_ready()) {
    // Stopped before acting: the action may run an event loop of its own, in
    // which this poll must not look again.
    m_timer.stop();
    m_acted = true;
    m_act();
  } else if (m_deadline.hasExpired()) {
    m_timer.stop();
    m_giveUp();
  }
}
