// The studio's event stream: server-sent events for the one browser session.
//
// Events are kept in order with increasing numbers; a reader waits for events after the
// last one it sent. Only the latest event of a kind that replaces its predecessor
// ("state", "progress") is kept, so a slow reader never lags more than one snapshot.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace standalone {

struct StreamEvent {
  std::uint64_t number = 0;
  std::string name;  // "state", "progress", "open", "notice", ...
  std::string data;  // one line of JSON
};

// The text of one event on the wire: "event: NAME\ndata: DATA\n\n" (data without line breaks).
std::string FormatEvent(const StreamEvent& event);

class EventStream {
 public:
  // Adds an event. A "state" or "progress" event drops the earlier one of its kind from
  // the log: a reader that comes late gets only the newest.
  void Publish(const std::string& name, const std::string& data);
  // The events numbered above `after`, waiting up to `timeout` for one; empty on timeout or
  // when the stream is closed.
  std::vector<StreamEvent> WaitAfter(std::uint64_t after, std::chrono::milliseconds timeout);
  std::uint64_t LastNumber();
  // Wakes every reader; WaitAfter answers at once from now on.
  void Close();
  bool closed();

 private:
  static constexpr std::size_t kKept = 256;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<StreamEvent> events_;
  std::uint64_t last_ = 0;
  bool closed_ = false;
};

}  // namespace standalone
