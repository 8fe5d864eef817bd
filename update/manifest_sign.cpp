#include "update/manifest_sign.h"

#include <algorithm>
#include <stdexcept>

#include <sodium.h>

#include "update/base64.h"

namespace {

// The 64-byte key pair libsodium signs with, from the seed.
struct KeyPair {
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];

    explicit KeyPair(const UpdSecretSeed& seed) {
        if (sodium_init() < 0)
            throw std::runtime_error("libsodium could not start");
        crypto_sign_seed_keypair(publicKey, secretKey, seed.data());
    }
    ~KeyPair() { sodium_memzero(secretKey, sizeof secretKey); }
    KeyPair(const KeyPair&) = delete;
    KeyPair& operator=(const KeyPair&) = delete;
};

} // namespace

bool ParseUpdSecretKeyFile(std::string_view text, UpdSecretSeed& out) {
    if (text.ends_with('\n'))
        text.remove_suffix(1);
    if (text.ends_with('\r'))
        text.remove_suffix(1);
    auto bytes = DecodeStrictBase64(text);
    if (!bytes || (bytes->size() != 32 && bytes->size() != 64))
        return false;
    std::copy_n(bytes->begin(), 32, out.begin());
    bool ok = true;
    if (bytes->size() == 64) {
        const UpdPublicKey derived = UpdPublicKeyOf(out);
        ok = std::equal(derived.begin(), derived.end(), bytes->begin() + 32);
    }
    sodium_memzero(bytes->data(), bytes->size());
    return ok;
}

bool ParseUpdSecretKeyFile(std::string_view text, UpdSecretSeed& out, std::string& keyId) {
    keyId.clear();
    const std::size_t space = text.find(' ');
    if (space == std::string_view::npos)
        return ParseUpdSecretKeyFile(text, out);
    const std::string_view id = text.substr(0, space);
    if (!UpdKeyIdIsValid(id) || !ParseUpdSecretKeyFile(text.substr(space + 1), out))
        return false;
    keyId = id;
    return true;
}

std::optional<std::string> AddUpdSignedTimes(std::string_view body, std::int64_t issued, std::int64_t expires,
                                             std::string_view keyId) {
    const std::size_t open = body.find_first_not_of(" \t\r\n");
    if (open == std::string_view::npos || body[open] != '{' || !UpdKeyIdIsValid(keyId) || issued <= 0 ||
        issued > expires)
        return std::nullopt;
    for (const char* name : {"\"issued\"", "\"expires\"", "\"key_id\""}) {
        if (body.find(name) != std::string_view::npos)
            return std::nullopt;
    }
    const std::size_t next = body.find_first_not_of(" \t\r\n", open + 1);
    const bool empty = next != std::string_view::npos && body[next] == '}';
    std::string text(body.substr(0, open + 1));
    text += "\"issued\": " + std::to_string(issued) + ", \"expires\": " + std::to_string(expires) +
            ", \"key_id\": \"" + std::string(keyId) + "\"" + (empty ? "" : ", ");
    text += body.substr(open + 1);
    return text;
}

UpdPublicKey UpdPublicKeyOf(const UpdSecretSeed& seed) {
    const KeyPair pair(seed);
    UpdPublicKey key;
    std::copy(std::begin(pair.publicKey), std::end(pair.publicKey), key.begin());
    return key;
}

std::array<std::uint8_t, 64> SignEd25519(const UpdSecretSeed& seed, std::string_view message) {
    const KeyPair pair(seed);
    std::array<std::uint8_t, 64> signature{};
    crypto_sign_detached(signature.data(), nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                         message.size(), pair.secretKey);
    return signature;
}

std::string SignUpdManifest(const UpdSecretSeed& seed, std::string_view body) {
    const auto signature = SignEd25519(seed, body);
    std::string text(kUpdManifestMagic);
    text += EncodeBase64(signature);
    text += '\n';
    text += body;
    return text;
}
