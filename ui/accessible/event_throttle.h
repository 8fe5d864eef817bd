#pragma once
// Keeps screen-reader change events to at most one per object per interval (four a second by
// default), so that a playing seek bar or a held volume key does not flood the reader. A change
// inside the interval is held, not dropped: it goes out once the interval is over, so the reader
// always hears the last value.
#include <cstdint>
#include <map>
#include <vector>

class EventThrottle {
  public:
    static constexpr std::uint64_t kDefaultIntervalMs = 250;

    explicit EventThrottle(std::uint64_t intervalMs = kDefaultIntervalMs) : intervalMs_(intervalMs) {}

    // True when an event for the object may go out now (it is then counted as raised); false
    // when it is held for later.
    bool Offer(std::uint64_t object, std::uint64_t nowMs);

    // The held objects whose interval is over at nowMs, each counted as raised now.
    std::vector<std::uint64_t> TakeDue(std::uint64_t nowMs);

  private:
    struct Entry {
        std::uint64_t lastRaisedMs = 0;
        bool held = false;
    };
    bool IntervalOver(const Entry& entry, std::uint64_t nowMs) const;

    std::uint64_t intervalMs_;
    std::map<std::uint64_t, Entry> entries_;
};
