// Acting on windows from inside an event loop the test does not own: a modal
// dialog's exec() or the application's Run(). The poll looks for a state every
// few milliseconds and acts once it holds. Should the state never come, it
// gives up after a limit, and giving up must end that loop, so that the test
// fails on what it asserts afterwards instead of hanging until CTest kills it.
#pragma once

#include <QDeadlineTimer>
#include <QTimer>

#include <chrono>
#include <functional>

class StatePoll {
 public:
  // Starts polling at once; the first look happens when the event loop runs.
  StatePoll(std::function<bool()> ready, std::function<void()> act,
            std::function<void()> giveUp,
            std::chrono::milliseconds limit = std::chrono::seconds(20));
  StatePoll(const StatePoll&) = delete;
  StatePoll& operator=(const StatePoll&) = delete;

  // True once `act` has run; false when the poll gave up or is still waiting.
  bool acted() const { return m_acted; }

 private:
  void Look();

  std::function<bool()> m_ready;
  std::function<void()> m_act;
  std::function<void()> m_giveUp;
  QDeadlineTimer m_deadline;
  // Owned here, so leaving the test's scope stops the poll with it.
  QTimer m_timer;
  bool m_acted = false;
};
