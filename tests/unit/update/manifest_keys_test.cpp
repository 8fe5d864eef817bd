// The key ring, the signed times and their freshness: what lets a key be rotated and keeps a
// network attacker from replaying an older or withdrawn signed manifest.
#include <gtest/gtest.h>

#include <vector>

#include "tests/unit/update/update_test_support.h"
#include "update/manifest_freshness.h"

namespace {

using upd_test::EntryJson;

// Builds a seed with every byte set to the given character's code, so each fill character gives a
// repeatable key pair.
UpdSecretSeed SeedOf(char fill) {
    UpdSecretSeed seed{};
    seed.fill(static_cast<std::uint8_t>(fill));
    return seed;
}

// kFirst and kSecond sign with the two keys that Ring lists, while kStranger's key is on no ring
// and stands for a key outside the accepted set.
const UpdSecretSeed kFirst = upd_test::TestSeed();
const UpdSecretSeed kSecond = SeedOf('2');
const UpdSecretSeed kStranger = SeedOf('x');

// Holds both ids at once, "test-1" for kFirst's public key and "test-2" for kSecond's, the state
// during a rotation when manifests under either key must still parse.
std::vector<UpdKey> Ring() {
    return {{"test-1", UpdPublicKeyOf(kFirst)}, {"test-2", UpdPublicKeyOf(kSecond)}};
}

// A body with its times and key id put first, as the publisher's tool writes it.
std::string TimedBody(std::string_view keyId, std::int64_t issued = 1000, std::int64_t expires = 2000) {
    // value() throws std::bad_optional_access if AddUpdSignedTimes refuses the arguments, for
    // example an invalid key id, so a bad helper call fails the test loudly instead of signing an
    // empty body.
    return AddUpdSignedTimes(EntryJson().Body(), issued, expires, keyId).value();
}

// The body's key_id picks the ring entry. A known id whose key did not sign gives BadManifestSig,
// and an id absent from the ring gives UnknownKey. A body without times and id still parses when
// kFirst signs it, but a stranger's signature on such a body is BadManifestSig.
TEST(UpdKeyRing, SignerAndClaimedIdDecide) {
    const struct {
        const char* name;
        UpdSecretSeed seed;
        std::string body;
        UpdManifestResult result;
        std::string keyId;
    } cases[] = {
        {"the key in use", kFirst, TimedBody("test-1"), UpdManifestResult::Ok, "test-1"},
        {"the next key, after a rotation", kSecond, TimedBody("test-2"), UpdManifestResult::Ok, "test-2"},
        {"signed by one key, naming the other", kSecond, TimedBody("test-1"), UpdManifestResult::BadManifestSig, ""},
        {"a key outside the ring, naming its own id", kStranger, TimedBody("stolen-9"), UpdManifestResult::UnknownKey,
         ""},
        {"a key outside the ring, naming a known id", kStranger, TimedBody("test-1"),
         UpdManifestResult::BadManifestSig, ""},
        {"a key outside the ring, naming none", kStranger, EntryJson().Body(), UpdManifestResult::BadManifestSig, ""},
        {"a manifest from before the times", kFirst, EntryJson().Body(), UpdManifestResult::Ok, ""},
    };
    const std::vector<UpdKey> ring = Ring();
    for (const auto& c : cases) {
        UpdManifestEntry out;
        // out is created fresh for each case so no case inherits fields, and keyId is checked even
        // on failure, where it must stay empty.
        EXPECT_EQ(ParseUpdManifest(SignUpdManifest(c.seed, c.body), ring, "player", out), c.result) << c.name;
        EXPECT_EQ(out.keyId, c.keyId) << c.name;
        // Only timed bodies carry times, so only those must return TimedBody's defaults of 1000
        // and 2000 and EntryJson's latest of 0.6.9 unchanged.
        if (c.result == UpdManifestResult::Ok && !c.keyId.empty()) {
            EXPECT_EQ(out.issued, 1000) << c.name;
            EXPECT_EQ(out.expires, 2000) << c.name;
            EXPECT_EQ(out.latest, "0.6.9") << c.name;
        }
    }
}

// The three members travel together, as positive whole seconds, issued no later than expires.
TEST(UpdSignedTimes, BodyRules) {
    const std::string entry = EntryJson().Object();
    // Each members string ends with a comma and a space so it slots in between v and apps. The
    // "after apps" case builds its own text to show that the position of the members does not
    // matter.
    const auto body = [&entry](std::string_view members) {
        return "{\"v\": 1, " + std::string(members) + "\"apps\": {\"player\": " + entry + "}}";
    };
    const struct {
        const char* name;
        std::string body;
        UpdManifestResult result;
    } cases[] = {
        {"all three", body(R"("issued": 5, "expires": 9, "key_id": "k.1_a-B", )"), UpdManifestResult::Ok},
        {"issued equal to expires", body(R"("issued": 5, "expires": 5, "key_id": "k", )"), UpdManifestResult::Ok},
        {"after apps", "{\"v\": 1, \"apps\": {\"player\": " + entry + R"(}, "key_id": "k", "issued": 5, "expires": 9})",
         UpdManifestResult::Ok},
        {"issued alone", body(R"("issued": 5, )"), UpdManifestResult::BadJson},
        {"no key id", body(R"("issued": 5, "expires": 9, )"), UpdManifestResult::BadJson},
        {"expires before issued", body(R"("issued": 9, "expires": 5, "key_id": "k", )"), UpdManifestResult::BadJson},
        {"issued as text", body(R"("issued": "5", "expires": 9, "key_id": "k", )"), UpdManifestResult::BadJson},
        {"issued zero", body(R"("issued": 0, "expires": 9, "key_id": "k", )"), UpdManifestResult::BadJson},
        {"issued negative", body(R"("issued": -5, "expires": 9, "key_id": "k", )"), UpdManifestResult::BadJson},
        {"issued twice", body(R"("issued": 5, "issued": 6, "expires": 9, "key_id": "k", )"), UpdManifestResult::BadJson},
        {"key id with a space", body(R"("issued": 5, "expires": 9, "key_id": "k 1", )"), UpdManifestResult::BadJson},
        {"empty key id", body(R"("issued": 5, "expires": 9, "key_id": "", )"), UpdManifestResult::BadJson},
        {"key id of 33 bytes", body(R"("issued": 5, "expires": 9, "key_id": "abcdefghijabcdefghijabcdefghijabc", )"),
         UpdManifestResult::BadJson},
        {"key id as a number", body(R"("issued": 5, "expires": 9, "key_id": 7, )"), UpdManifestResult::BadJson},
    };
    // ParseUpdManifestBody checks a body with no signature line, so these cases test the time and
    // key id rules on their own. Every refusal here is reported as BadJson.
    for (const auto& c : cases) {
        UpdManifestEntry out;
        EXPECT_EQ(ParseUpdManifestBody(c.body, "player", out), c.result) << c.name;
    }
}

TEST(UpdSignedTimes, ThePublishersToolPutsThemFirst) {
    // The three members go right after the opening brace, keeping the leading space and the
    // trailing line feed, and a comma is added only when the object already has members.
    EXPECT_EQ(AddUpdSignedTimes(" {}\n", 5, 9, "k"), R"( {"issued": 5, "expires": 9, "key_id": "k"})" "\n");
    EXPECT_EQ(AddUpdSignedTimes(R"({"v": 1})", 5, 9, "k"), R"({"issued": 5, "expires": 9, "key_id": "k", "v": 1})");
    // Refused inputs are a body that already holds any of the three members, a body that is not an
    // object, and an empty or blank body.
    const char* refused[] = {R"({"v": 1, "issued": 3})", R"({"key_id": "a"})", "[1]", "", "  "};
    for (const char* body : refused)
        EXPECT_FALSE(AddUpdSignedTimes(body, 5, 9, "k")) << body;
    // The tool keeps the same order and key id rules that the parser enforces, so it cannot
    // produce a body the parser would reject.
    EXPECT_FALSE(AddUpdSignedTimes("{}", 9, 5, "k")) << "issued after expires";
    EXPECT_FALSE(AddUpdSignedTimes("{}", 5, 9, "bad id")) << "invalid key id";
}

// Sets only the times and a key id, which is all that the freshness judge reads in these cases,
// and leaves every other field at its default.
UpdManifestEntry Timed(std::int64_t issued, std::int64_t expires) {
    UpdManifestEntry e;
    e.issued = issued;
    e.expires = expires;
    e.keyId = "test-1";
    return e;
}

// A seen record is {newest issued, time of last fresh check}. An issued value below the newest
// seen is Stale, and an equal or greater one is Fresh. Expired needs now past expires, so now
// equal to expires still passes. Staleness wins, so issued 90 expiring at 95 judged at 160 is
// Stale. A manifest without times is Fresh only while nothing timed has been seen and legacy is
// accepted. It is Stale after a timed one has been seen, and Legacy once the policy is off.
TEST(UpdFreshness, Verdicts) {
    const UpdManifestEntry legacy;
    const struct {
        const char* name;
        UpdManifestEntry manifest;
        UpdSeenRecord seen;
        std::int64_t now;
        bool legacyAccepted;
        UpdFreshness verdict;
    } cases[] = {
        {"first manifest with times", Timed(100, 200), {}, 150, true, UpdFreshness::Fresh},
        {"the same one again", Timed(100, 200), {100, 150}, 160, true, UpdFreshness::Fresh},
        {"a newer one", Timed(120, 220), {100, 150}, 160, true, UpdFreshness::Fresh},
        {"an older one replayed", Timed(90, 500), {100, 150}, 160, true, UpdFreshness::Stale},
        {"past its expiry", Timed(100, 200), {}, 201, true, UpdFreshness::Expired},
        {"at its expiry", Timed(100, 200), {}, 200, true, UpdFreshness::Fresh},
        {"replayed and expired: the replay is named", Timed(90, 95), {100, 150}, 160, true, UpdFreshness::Stale},
        {"without times, none seen yet", legacy, {}, 160, true, UpdFreshness::Fresh},
        {"without times after one with them", legacy, {100, 150}, 160, true, UpdFreshness::Stale},
        {"without times, policy ended", legacy, {}, 160, false, UpdFreshness::Legacy},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JudgeManifestFreshness(c.manifest, c.seen, c.now, c.legacyAccepted), c.verdict) << c.name;
    // Each verdict other than Fresh maps to a fixed word, and the test pins the exact text.
    EXPECT_STREQ(UpdFreshnessWord(UpdFreshness::Stale), "stale-manifest");
    EXPECT_STREQ(UpdFreshnessWord(UpdFreshness::Expired), "expired-manifest");
    EXPECT_STREQ(UpdFreshnessWord(UpdFreshness::Legacy), "legacy-manifest");
}

TEST(UpdFreshness, RecordAndWarning) {
    // Recording keeps the larger issued value and stamps the check time, so {100, 10} with issued
    // 120 at 150 becomes {120, 150}. A manifest without times (issued 0) keeps 100 but still moves
    // the check time to 150.
    EXPECT_EQ(RecordFreshManifest({100, 10}, Timed(120, 200), 150), (UpdSeenRecord{120, 150}));
    EXPECT_EQ(RecordFreshManifest({100, 10}, UpdManifestEntry{}, 150), (UpdSeenRecord{100, 150}))
        << "a manifest without times never lowers the newest issued";
    const std::int64_t day = 86400;
    // The result is -1 when no check is recorded or the gap is at most 30 days, and otherwise the
    // whole days since the last fresh check. From day 1, a check at 31 days plus one second gives
    // 30, and at day 46 gives 45.
    EXPECT_EQ(DaysWithoutFreshManifest({0, 0}, 100 * day), -1) << "never checked";
    EXPECT_EQ(DaysWithoutFreshManifest({1, day}, 31 * day), -1) << "exactly 30 days";
    EXPECT_EQ(DaysWithoutFreshManifest({1, day}, 31 * day + 1), 30);
    EXPECT_EQ(DaysWithoutFreshManifest({1, day}, 46 * day), 45);
}

TEST(UpdSeenRecord, ParseAndFormat) {
    const UpdSeenRecord record{1700000000, 1700000500};
    // The stored form is v1, issued and check time separated by tabs and ended by a line feed, and
    // parsing it must give back the same record.
    EXPECT_EQ(FormatUpdSeenRecord(record), "v1\t1700000000\t1700000500\n");
    EXPECT_EQ(ParseUpdSeenRecord(FormatUpdSeenRecord(record)), record);
    // Each of these yields the empty record: a missing final line feed, another version tag, a
    // sign, an empty or space-padded field, an extra field, or a number beyond 64 bits.
    const char* broken[] = {"",          "v1\t1\t2",      "v2\t1\t2\n",        "v1\t-1\t2\n", "v1\t1\t\n",
                            "v1\t1 \t2\n", "v1\t1\t2\t3\n", "v1\t99999999999999999999\t2\n", "v1\t+1\t2\n"};
    for (const char* text : broken)
        EXPECT_EQ(ParseUpdSeenRecord(text), UpdSeenRecord{}) << text;
}

} // namespace
