// Server-sent events of the studio: a short ordered log that readers follow.
#include "standalone/studio/event_stream.h"

#include <algorithm>

namespace standalone {

std::string FormatEvent(const StreamEvent& event) {
  std::string text = "id: " + std::to_string(event.number) + "\nevent: " + event.name + "\ndata: ";
  // A line break would end the data field early, so each one becomes a space; "a\r\nb" goes out
  // with two spaces.
  for (char c : event.data) text += (c == '\n' || c == '\r') ? ' ' : c;
  text += "\n\n";
  return text;
}

void EventStream::Publish(const std::string& name, const std::string& data) {
  std::lock_guard lock(mutex_);
  if (closed_) return;
  if (name == "state" || name == "progress")
    events_.erase(std::remove_if(events_.begin(), events_.end(), [&](const StreamEvent& e) { return e.name == name; }),
                  events_.end());
  // Numbers start at 1 and are not reused, so dropped events leave gaps: state 1, open 2, state 3
  // leaves 2 and 3. Beyond kKept the oldest entries go, and a reader that far behind misses them.
  events_.push_back({++last_, name, data});
  while (events_.size() > kKept) events_.pop_front();
  changed_.notify_all();
}

std::vector<StreamEvent> EventStream::WaitAfter(std::uint64_t after, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // The condition is tested before sleeping, so an event already in the log is returned without a
  // wait, and a spurious wakeup does not end it.
  changed_.wait_for(lock, timeout, [&] { return closed_ || last_ > after; });
  std::vector<StreamEvent> out;
  if (closed_) return out;
  for (const StreamEvent& e : events_)
    if (e.number > after) out.push_back(e);
  return out;
}

std::uint64_t EventStream::LastNumber() {
  std::lock_guard lock(mutex_);
  return last_;
}

void EventStream::Close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  changed_.notify_all();
}

bool EventStream::closed() {
  std::lock_guard lock(mutex_);
  return closed_;
}

}  // namespace standalone
