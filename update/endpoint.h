#pragma once
// Where updates come from and whom the updater trusts: compile-time constants. The player carries
// the release values; test programs link jk_update_endpoint_test instead of jk_update_endpoint to
// talk to a local test server ("jkupd.test", mapped to 127.0.0.1 by the test's hosts file), to
// accept manifests signed with the test keys (secret key files tools/jkupd-test-secret-key.txt and
// tools/jkupd-test-secret-key-2.txt) and installers signed with the test publisher key
// (tools/jkupd-test-publisher-key.pem).
#include <span>
#include <string_view>

// One manifest key: the id manifests name ("key_id") and 32 bytes of Ed25519 public key, base64.
struct UpdKeyText {
    std::string_view id;
    std::string_view base64;
};

struct UpdEndpoint {
    std::string_view host; // the final host must be this or "www." + this
    // The manifest keys, the one in use first, then the next one, which the publisher switches to
    // when the first is retired or stolen (README: rotating a key).
    std::span<const UpdKeyText> keys;
    // SHA-256 of the publisher certificate's SubjectPublicKeyInfo, 64 lower-case hex digits: the
    // key in use and the next one, so that a renewed certificate with a new key pair is accepted.
    std::span<const std::string_view> publisherKeyPins;
};

inline constexpr UpdKeyText kReleaseUpdKeys[] = {
    {"jk-2026", "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8="},
    {"jk-2027", "ICEiIyQlJicoKSorLC0uLzAxMjM0NTY3ODk6Ozw9Pj8="},
};
inline constexpr std::string_view kReleasePublisherKeyPins[] = {
    "0f0e0d0c0b0a09080706050403020100ffeeddccbbaa99887766554433221100",
    "00112233445566778899aabbccddeeff0102030405060708090a0b0c0d0e0f10",
};
inline constexpr UpdKeyText kTestUpdKeys[] = {
    {"test-1", "/lWzoR6wUj2S6cqn6TiGaoFe22I+avNFmZedLeKhkXU="},
    {"test-2", "HdNEmbM+tJCGTA6N421PqIv8H42E4d9O4/wR3EpfB84="},
};
inline constexpr std::string_view kTestPublisherKeyPins[] = {
    "d4b1566938a19f16da49341ed3c771280308dc7c014dc7b541974dc543d1cb87",
    "5aeb7590304ce8a76049d21c259342df1df7ee70fa8d5da68599aecd4b8f2862",
};

inline constexpr UpdEndpoint kReleaseUpdEndpoint{"jaskel.net", kReleaseUpdKeys, kReleasePublisherKeyPins};
inline constexpr UpdEndpoint kTestUpdEndpoint{"jkupd.test", kTestUpdKeys, kTestPublisherKeyPins};

// The endpoint this program was linked with: kReleaseUpdEndpoint from jk_update_endpoint,
// kTestUpdEndpoint from jk_update_endpoint_test (built from the same source with
// JK_UPD_TEST_ENDPOINT defined). Link exactly one of the two.
const UpdEndpoint& CompiledUpdEndpoint();
