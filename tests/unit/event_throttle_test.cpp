#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ui/accessible/event_throttle.h"

namespace {

using Keys = std::vector<std::uint64_t>;

TEST(EventThrottle, FirstEventOfEachObjectGoesOutAtOnce) {
    EventThrottle throttle(250);
    EXPECT_TRUE(throttle.Offer(1, 1000));
    EXPECT_TRUE(throttle.Offer(2, 1000));
    EXPECT_TRUE(throttle.TakeDue(5000).empty());
}

TEST(EventThrottle, EventInsideTheIntervalIsHeldAndSentOnceWhenItEnds) {
    EventThrottle throttle(250);
    ASSERT_TRUE(throttle.Offer(7, 1000));
    EXPECT_FALSE(throttle.Offer(7, 1100));
    EXPECT_FALSE(throttle.Offer(7, 1200)); // a second change in the interval is the same held event
    EXPECT_EQ(throttle.TakeDue(1249), Keys{});
    EXPECT_EQ(throttle.TakeDue(1250), Keys{7});
    EXPECT_EQ(throttle.TakeDue(1600), Keys{});
}

TEST(EventThrottle, HeldEventRestartsTheInterval) {
    EventThrottle throttle(250);
    ASSERT_TRUE(throttle.Offer(7, 0));
    ASSERT_FALSE(throttle.Offer(7, 100));
    ASSERT_EQ(throttle.TakeDue(300), Keys{7});
    EXPECT_FALSE(throttle.Offer(7, 400)); // 100 ms after the held one went out
    EXPECT_EQ(throttle.TakeDue(550), Keys{7});
}

TEST(EventThrottle, ObjectsAreLimitedIndependently) {
    EventThrottle throttle(250);
    ASSERT_TRUE(throttle.Offer(1, 0));
    ASSERT_TRUE(throttle.Offer(2, 100));
    EXPECT_FALSE(throttle.Offer(1, 200));
    EXPECT_FALSE(throttle.Offer(2, 300));
    EXPECT_EQ(throttle.TakeDue(260), Keys{1});
    EXPECT_EQ(throttle.TakeDue(360), Keys{2});
}

// Offered every 10 ms for 3 s, as fast as a held key repeats: no second of it carries more than
// four events, and the last change still goes out.
TEST(EventThrottle, SteadyStreamStaysWithinFourASecond) {
    EventThrottle throttle;
    std::vector<std::uint64_t> sentAt;
    for (std::uint64_t now = 0; now < 3000; now += 10) {
        if (throttle.Offer(3, now))
            sentAt.push_back(now);
        for (auto key : throttle.TakeDue(now)) {
            EXPECT_EQ(key, 3u);
            sentAt.push_back(now);
        }
    }
    if (throttle.TakeDue(3250) == Keys{3})
        sentAt.push_back(3250);
    ASSERT_GE(sentAt.size(), 12u);
    for (size_t i = 4; i < sentAt.size(); ++i)
        EXPECT_GE(sentAt[i] - sentAt[i - 4], 1000u) << "event " << i;
    EXPECT_GE(sentAt.back(), 2990u);
}

} // namespace
