#pragma once
// Signing manifests, for the publisher's tool and for tests; the player never links this.
// Secret key file: one line of standard base64, either the 32-byte Ed25519 secret key of RFC 8032
// (the seed) or libsodium's 64-byte form (seed followed by the public key, which must match);
// a final LF or CR LF is allowed.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "update/manifest.h"

using UpdSecretSeed = std::array<std::uint8_t, 32>;

bool ParseUpdSecretKeyFile(std::string_view text, UpdSecretSeed& out);
// The same for a file that may name its key id first: "ID BASE64" (one space); keyId is empty for a
// file of the plain form.
bool ParseUpdSecretKeyFile(std::string_view text, UpdSecretSeed& out, std::string& keyId);

// The body with the signed times and key id put first into its top-level object:
// {"issued": I, "expires": E, "key_id": "ID", ...the body's own members}. nullopt when the body is
// not an object, already names one of them, the id is not a valid key id, or issued > expires.
std::optional<std::string> AddUpdSignedTimes(std::string_view body, std::int64_t issued, std::int64_t expires,
                                             std::string_view keyId);
UpdPublicKey UpdPublicKeyOf(const UpdSecretSeed& seed);
std::array<std::uint8_t, 64> SignEd25519(const UpdSecretSeed& seed, std::string_view message);

// "JKUPD1 " + base64 signature of body + LF + body.
std::string SignUpdManifest(const UpdSecretSeed& seed, std::string_view body);
