/*
 * Offer answers at once or marks the object held; TakeDue, polled later, releases each held object
 * whose interval has passed.
 */
#include "ui/accessible/event_throttle.h"

bool EventThrottle::IntervalOver(const Entry& entry, std::uint64_t nowMs) const {
    return nowMs >= entry.lastRaisedMs + intervalMs_;
}

bool EventThrottle::Offer(std::uint64_t object, std::uint64_t nowMs) {
    auto [it, first] = entries_.try_emplace(object);
    Entry& entry = it->second;
    // A held object stays held past its interval until TakeDue takes it: with interval 250, raised
    // at 1000 and offered at 1100, it is released at 1250.
    if (first || (!entry.held && IntervalOver(entry, nowMs))) {
        entry.lastRaisedMs = nowMs;
        return true;
    }
    entry.held = true;
    return false;
}

std::vector<std::uint64_t> EventThrottle::TakeDue(std::uint64_t nowMs) {
    std::vector<std::uint64_t> due;
    for (auto& [object, entry] : entries_) {
        if (entry.held && IntervalOver(entry, nowMs)) {
            entry.held = false;
            entry.lastRaisedMs = nowMs;
            due.push_back(object);
        }
    }
    return due;
}
