/*
 * Checks the network-free helpers of the update path: naming and ageing of scratch directories,
 * matching a downloaded installer against its manifest entry, the publisher certificate check,
 * comparing the installer's four-part version with the release version, the download status
 * numbers, and the compiled endpoints with their keys, pins and secret key files. Each test feeds
 * fixed inputs to one helper and compares its output case by case.
 */
#include <gtest/gtest.h>

#include <array>
#include <cctype>

#include <fstream>
#include <sstream>

#include "tests/unit/update/update_test_support.h"
#include "update/base64.h"
#include "update/endpoint.h"
#include "update/installer_rules.h"
#include "update/progress_text.h"

namespace {

TEST(UpdScratchDirs, NamesAndAge) {
    const std::uint8_t random[6] = {0x00, 0x1a, 0xff, 0x80, 0x09, 0xc3};
    // Six bytes become twelve lower-case hex digits after the prefix, two per byte in order. Only
    // that exact shape is accepted, so upper-case digits, a wrong length, a non-hex tail or an
    // upper-case prefix are refused.
    EXPECT_EQ(UpdScratchDirName(random), u"jkpc-upd-001aff8009c3");
    struct Case {
        std::u16string_view name;
        bool ours;
    } names[] = {
        {u"jkpc-upd-001aff8009c3", true},
        {u"jkpc-upd-001AFF8009C3", false},
        {u"jkpc-upd-001aff8009c", false},
        {u"jkpc-upd-001aff8009c3x", false},
        {u"jkpc-upd-last.txt", false},
        {u"JKPC-UPD-001aff8009c3", false},
        {u"jkpc-upd-", false},
    };
    for (const auto& c : names)
        EXPECT_EQ(IsUpdScratchDirName(c.name), c.ours);
    // A directory becomes stale at exactly one day (86400 s): 86399 s is not stale. A time stamp
    // ahead of now is never stale.
    constexpr std::int64_t now = 1700000000;
    EXPECT_TRUE(UpdScratchDirIsStale(now, now - 3 * 86400)) << "3 days";
    EXPECT_FALSE(UpdScratchDirIsStale(now, now - 23 * 3600)) << "23 hours";
    EXPECT_FALSE(UpdScratchDirIsStale(now, now - 86399));
    EXPECT_TRUE(UpdScratchDirIsStale(now, now - 86400));
    EXPECT_FALSE(UpdScratchDirIsStale(now, now + 100)) << "written in the future";
}

TEST(UpdInstallerMatch, SizeAndHash) {
    const UpdManifestEntry entry{"0.6.9", "0.6.0", "player/Setup.exe", upd_test::kSha, 1234};
    // Both the size and the hash must equal the entry's. An empty hash fails even against an empty
    // entry of size 0.
    EXPECT_TRUE(UpdInstallerMatches(upd_test::kSha, 1234, entry));
    EXPECT_FALSE(UpdInstallerMatches(upd_test::kSha, 1233, entry));
    EXPECT_FALSE(UpdInstallerMatches(std::string(64, '0'), 1234, entry));
    EXPECT_FALSE(UpdInstallerMatches("", 1234, entry));
    EXPECT_FALSE(UpdInstallerMatches("", 0, UpdManifestEntry{})) << "an empty hash never matches";
}

// Both factors: the certificate's key is pinned and all four names are the publisher's.
TEST(PublisherPin, PinnedKeyAndAllFourNames) {
    const std::uint8_t bytes[2] = {0x0f, 0xa0};
    // Two upper-case digits per byte: 0x0f, 0xa0 give 0FA0.
    EXPECT_EQ(UpdUpperHex(bytes), "0FA0");
    const std::string_view pins[] = {kTestPublisherKeyPins[0], kTestPublisherKeyPins[1]};
    const PublisherNameTests none;
    const PublisherNameTests all{true, true, true, true};
    // The key may equal either pin, so the renewed certificate's key is accepted in advance. The
    // key must match a pin byte for byte, with no case folding, and every name check must be true.
    EXPECT_TRUE(PublisherPinAccepts(pins[0], pins, all));
    EXPECT_TRUE(PublisherPinAccepts(pins[1], pins, all)) << "the next key, after the certificate is renewed";
    EXPECT_FALSE(PublisherPinAccepts(pins[0], pins, none)) << "the key alone";
    EXPECT_FALSE(PublisherPinAccepts(std::string(64, 'a'), pins, all)) << "the names alone";
    EXPECT_FALSE(PublisherPinAccepts("", pins, all)) << "no key read";
    std::string upper(pins[0]);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_FALSE(PublisherPinAccepts(upper, pins, all)) << "compared as written";
    // Clearing any one of the four name flags must on its own refuse the pinned key.
    for (int missing = 0; missing < 4; ++missing) {
        PublisherNameTests names = all;
        bool* fields[] = {&names.subjectCommonName, &names.subjectOrganisation, &names.subjectRegistration,
                          &names.issuerCommonName};
        *fields[missing] = false;
        EXPECT_FALSE(PublisherPinAccepts(pins[0], pins, names)) << missing;
    }
}

TEST(InstallerVersion, ResourceAgainstLatest) {
    using Parts = std::array<std::uint32_t, 4>;
    const struct {
        Parts parts;
        const char* latest;
        bool same;
    } cases[] = {
        {{0, 6, 9, 0}, "0.6.9", true},   {{0, 6, 9, 1}, "0.6.9", false}, {{0, 6, 8, 0}, "0.6.9", false},
        {{0, 7, 0, 0}, "0.6.9", false},  {{1, 6, 9, 0}, "0.6.9", false}, {{10, 0, 0, 0}, "10.0.0", true},
        {{0, 6, 9, 0}, "0.6", false},    {{0, 6, 9, 0}, "mac-0.6.9", false},
        {{65535, 0, 0, 0}, "65535.0.0", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InstallerVersionIs(c.parts, c.latest), c.same) << InstallerVersionText(c.parts) << " " << c.latest;
    EXPECT_EQ(InstallerVersionText({1, 2, 3, 4}), "1.2.3.4");
}

TEST(UpdProgress, NumbersForTheStatusLine) {
    struct Case {
        const char* name;
        std::uint64_t received, expected, elapsedMs;
        std::optional<int> bar;
        bool estimate;
        double receivedMb, expectedMb;
        int secondsLeft;
    } cases[] = {
        {"half after 2 s", 5120, 10240, 2000, 500, true, 5.0, 10.0, 3},
        {"first half second", 5120, 10240, 500, 500, false, 5.0, 10.0, 0},
        {"nothing yet", 0, 10240, 3000, 0, false, 0.0, 10.0, 0},
        {"size unknown", 2048, 0, 3000, std::nullopt, false, 2.0, 0.0, 0},
        {"done", 10240, 10240, 4000, 1000, true, 10.0, 10.0, 1},
        {"a trickle", 1, 2097152, 100000, 0, true, 1.0 / 1024, 2048.0, 209715101},
        {"2 GiB", 1048576, 2097152, 10000, 500, true, 1024.0, 2048.0, 11},
    };
    // The bar is per mille of the expected size (5120 of 10240 gives 500), or empty if the size is
    // unknown. The Mb fields divide bytes by 1024 (5120 gives 5.0). An estimate needs some bytes
    // and more than 500 ms. Seconds left are remaining bytes over the average rate, plus one: 5120
    // bytes in 2 s is 2560 B/s, 5120 left gives 2, so 3.
    for (const auto& c : cases) {
        const auto v = ComputeUpdProgress(c.received, c.expected, c.elapsedMs);
        EXPECT_EQ(v.barPosition, c.bar) << c.name;
        EXPECT_EQ(v.withEstimate, c.estimate) << c.name;
        EXPECT_DOUBLE_EQ(v.receivedMb, c.receivedMb) << c.name;
        EXPECT_DOUBLE_EQ(v.expectedMb, c.expectedMb) << c.name;
        EXPECT_EQ(v.secondsLeft, c.secondsLeft) << c.name;
    }
    // Roughly 2^40 bytes left at one byte per million seconds gives an estimate far beyond the int
    // range, and it must still come out positive.
    const auto slow = ComputeUpdProgress(1, 1ull << 40, 1000000000ull);
    EXPECT_GT(slow.secondsLeft, 0) << "a huge estimate stays a positive int";
}

// The player is linked with the release endpoint, and it carries exactly these keys and pins:
// the key in use first, then the next one, each readable.
TEST(UpdEndpoint, ReleaseValues) {
    // Compared by address: the compiled endpoint is the release object itself.
    EXPECT_EQ(&CompiledUpdEndpoint(), &kReleaseUpdEndpoint);
    EXPECT_EQ(kReleaseUpdEndpoint.host, "jaskel.net");
    ASSERT_EQ(kReleaseUpdEndpoint.keys.size(), 2u);
    EXPECT_EQ(kReleaseUpdEndpoint.keys[0].id, "jk-2026");
    EXPECT_EQ(kReleaseUpdEndpoint.keys[0].base64, "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=");
    UpdPublicKey key{};
    ASSERT_TRUE(DecodeUpdPublicKey(kReleaseUpdEndpoint.keys[0].base64, key));
    for (std::size_t i = 0; i < key.size(); ++i)
        EXPECT_EQ(key[i], i);
    // Each endpoint needs two distinct, valid key ids, decodable keys, and two pins of lower-case
    // hex only.
    for (const UpdEndpoint* endpoint : {&kReleaseUpdEndpoint, &kTestUpdEndpoint}) {
        for (const UpdKeyText& k : endpoint->keys) {
            EXPECT_TRUE(UpdKeyIdIsValid(k.id)) << k.id;
            EXPECT_TRUE(DecodeUpdPublicKey(k.base64, key)) << k.id;
        }
        EXPECT_NE(endpoint->keys[0].id, endpoint->keys[1].id);
        ASSERT_EQ(endpoint->publisherKeyPins.size(), 2u);
        for (const std::string_view pin : endpoint->publisherKeyPins)
            EXPECT_EQ(pin.find_first_not_of("0123456789abcdef"), std::string_view::npos) << pin;
    }
}

// The test keys in the code are the public halves of the secret key files the tests sign with.
TEST(UpdEndpoint, TestKeysMatchTheirSecretKeyFiles) {
    // Each file must parse, and the first must hold the helpers' seed. The public key derived from
    // each file must equal the compiled test key at the same index.
    const char* const files[] = {JK_UPD_TEST_SECRET_KEY_FILE, JK_UPD_TEST_SECRET_KEY_FILE_2};
    ASSERT_EQ(kTestUpdEndpoint.keys.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        std::ifstream file(files[i], std::ios::binary);
        ASSERT_TRUE(file) << files[i];
        std::stringstream text;
        text << file.rdbuf();
        UpdSecretSeed seed{};
        ASSERT_TRUE(ParseUpdSecretKeyFile(text.str(), seed)) << files[i];
        if (i == 0)
            EXPECT_EQ(seed, upd_test::TestSeed());
        UpdPublicKey key{};
        ASSERT_TRUE(DecodeUpdPublicKey(kTestUpdEndpoint.keys[i].base64, key));
        EXPECT_EQ(key, UpdPublicKeyOf(seed)) << files[i];
    }
    EXPECT_NE(kTestUpdEndpoint.host, kReleaseUpdEndpoint.host);
}

TEST(UpdSecretKeyFile, Forms) {
    const auto seed = upd_test::TestSeed();
    const auto pk = UpdPublicKeyOf(seed);
    std::vector<std::uint8_t> full(seed.begin(), seed.end());
    full.insert(full.end(), pk.begin(), pk.end());
    // A single changed bit in the appended public key must be refused, so parsing checks that half
    // against the seed.
    auto wrongHalf = full;
    wrongHalf[40] ^= 1;
    const std::string seed64 = EncodeBase64(seed);
    struct Case {
        std::string text;
        bool ok;
    } cases[] = {
        {seed64, true},
        {seed64 + "\n", true},
        {seed64 + "\r\n", true},
        {EncodeBase64(full) + "\n", true},
        {EncodeBase64(wrongHalf) + "\n", false},
        {seed64 + "\n\n", false},
        {" " + seed64, false},
        {EncodeBase64(std::vector<std::uint8_t>(31)), false},
        {"", false},
    };
    // Accepted forms are the seed alone or seed plus public key, with at most one trailing LF or
    // CRLF. On success the original seed comes back.
    for (const auto& c : cases) {
        UpdSecretSeed out{};
        EXPECT_EQ(ParseUpdSecretKeyFile(c.text, out), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(out, seed);
        }
    }
}

} // namespace
