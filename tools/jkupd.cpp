// jkupd: checks and makes update manifests with the player's own parser and signature code.
//   jkupd verify MANIFEST --app NAME [--pubkey [ID=]BASE64]...
//       First line: the result word (ok, bad-format, bad-manifest-sig, bad-json, no-app,
//       bad-entry, unknown-key, expired-manifest); after ok one "name: value" line per entry
//       field. Without --pubkey the key ring compiled into the player is used.
//   jkupd sign --secret-key FILE BODY [--key-id ID] [--issued SECONDS] [--expires SECONDS |
//              --valid-days N] [--out MANIFEST]
//       With a key id (from the key file or --key-id) puts "issued" (now unless given), "expires"
//       (issued + 14 days unless given) and "key_id" first into the body's object and signs the
//       result; without one signs the bytes of BODY exactly as they are (a manifest that only
//       players still reading manifests without times accept). Writes the manifest to standard
//       output unless --out is given.
//   jkupd pubkey --secret-key FILE      prints the public key in base64 ("ID BASE64" for a key
//                                       file that names its id): the line for the compiled ring
//   jkupd keygen SECRET_FILE [--key-id ID]
//                                       writes a new secret key file (never overwrites one) and
//                                       prints its public key as pubkey does
// The secret key file holds one line: optionally a key id and a space, then standard base64 of the
// 32-byte Ed25519 secret key (seed), or of libsodium's 64-byte form (seed and public key).
// Exit codes: 0 ok or done; 1 the manifest is not ok; 2 a file or key could not be used; 64 usage.
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#endif

#include <sodium.h>

#include "update/base64.h"
#include "update/endpoint.h"
#include "update/manifest.h"
#include "update/manifest_freshness.h"
#include "update/manifest_sign.h"

namespace {

enum ExitCode { kOk = 0, kNotOk = 1, kUnusable = 2, kUsage = 64 };

std::filesystem::path PathOf(const std::string& utf8) {
    return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.c_str())));
}

// At most limit bytes of the file, or nullopt when it cannot be read.
std::optional<std::string> ReadFile(const std::string& path, std::size_t limit) {
    std::ifstream in(PathOf(path), std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string bytes(limit, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(limit));
    if (in.bad())
        return std::nullopt;
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

bool WriteAll(std::FILE* out, std::string_view bytes) {
    return std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size() && std::fflush(out) == 0;
}

// Options of the form "--name value" after the command; the rest are positional.
struct Args {
    std::vector<std::string> positional;
    std::vector<std::pair<std::string, std::string>> options;
    bool ok = true;

    std::optional<std::string> Option(const char* name) const {
        for (const auto& [n, v] : options) {
            if (n == name)
                return v;
        }
        return std::nullopt;
    }

    std::vector<std::string> All(const char* name) const {
        std::vector<std::string> values;
        for (const auto& [n, v] : options) {
            if (n == name)
                values.push_back(v);
        }
        return values;
    }
};

Args SplitArgs(int argc, char** argv) {
    Args args;
    for (int i = 2; i < argc; ++i) {
        if (std::strncmp(argv[i], "--", 2) != 0) {
            args.positional.emplace_back(argv[i]);
        } else if (i + 1 < argc) {
            args.options.emplace_back(argv[i], argv[i + 1]);
            ++i;
        } else {
            args.ok = false;
        }
    }
    return args;
}

struct SecretKey {
    UpdSecretSeed seed{};
    std::string id; // empty when the file names none
};

std::optional<SecretKey> ReadSecretKey(const std::string& path) {
    const auto text = ReadFile(path, 1024);
    SecretKey key;
    if (!text || !ParseUpdSecretKeyFile(*text, key.seed, key.id)) {
        std::fprintf(stderr,
                     "jkupd: %s is not a secret key file (one line: [ID ]base64 of 32 or 64 bytes)\n",
                     path.c_str());
        return std::nullopt;
    }
    return key;
}

std::string PublicKeyLine(const SecretKey& key) {
    const std::string base64 = EncodeBase64(UpdPublicKeyOf(key.seed));
    return key.id.empty() ? base64 : key.id + " " + base64;
}

std::optional<std::int64_t> Seconds(const std::optional<std::string>& text) {
    if (!text)
        return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size() || value < 0)
        return std::nullopt;
    return value;
}

// The ring of --pubkey options ("ID=BASE64" or "BASE64", whose id is then "given-N"), or the
// compiled one. nullopt when a key does not decode.
std::optional<std::vector<UpdKey>> KeyRing(const Args& args, std::vector<std::string>& ids) {
    std::vector<UpdKey> ring;
    const std::vector<std::string> given = args.All("--pubkey");
    ids.clear();
    if (given.empty()) {
        for (const UpdKeyText& k : CompiledUpdEndpoint().keys)
            ids.emplace_back(k.id);
        for (std::size_t i = 0; i < ids.size(); ++i) {
            UpdKey key{ids[i], {}};
            if (!DecodeUpdPublicKey(CompiledUpdEndpoint().keys[i].base64, key.key))
                return std::nullopt;
            ring.push_back(key);
        }
        return ring;
    }
    ids.reserve(given.size());
    for (const std::string& text : given) {
        const std::size_t equals = text.find('=');
        const bool named = equals != std::string::npos && equals + 1 < text.size() && text[equals + 1] != '=';
        ids.push_back(named ? text.substr(0, equals) : "given-" + std::to_string(ids.size() + 1));
    }
    for (std::size_t i = 0; i < given.size(); ++i) {
        const std::size_t equals = given[i].find('=');
        const bool named = equals != std::string::npos && equals + 1 < given[i].size() && given[i][equals + 1] != '=';
        UpdKey key{ids[i], {}};
        if (!DecodeUpdPublicKey(named ? given[i].substr(equals + 1) : given[i], key.key))
            return std::nullopt;
        ring.push_back(key);
    }
    return ring;
}

void PrintEntry(const UpdManifestEntry& e) {
    std::printf("latest: %s\nmin_supported: %s\nkey: %s\nsha256: %s\nsize: %" PRId64 "\n", e.latest.c_str(),
                e.minSupported.c_str(), e.key.c_str(), e.sha256.c_str(), e.size);
    if (e.HasSignedTimes())
        std::printf("issued: %" PRId64 "\nexpires: %" PRId64 "\nkey_id: %s\n", e.issued, e.expires, e.keyId.c_str());
}

int Verify(const Args& args) {
    const auto app = args.Option("--app");
    if (args.positional.size() != 1 || !app)
        return kUsage;
    std::vector<std::string> ids;
    const auto ring = KeyRing(args, ids);
    if (!ring) {
        std::printf("bad-pubkey\n");
        return kUnusable;
    }
    // One byte past the limit is enough to be refused for size.
    const auto text = ReadFile(args.positional[0], kUpdManifestMaxBytes + 1);
    if (!text) {
        std::fprintf(stderr, "jkupd: cannot read %s\n", args.positional[0].c_str());
        return kUnusable;
    }
    UpdManifestEntry entry;
    const auto result = ParseUpdManifest(*text, *ring, *app, entry);
    if (result == UpdManifestResult::Ok && entry.HasSignedTimes() &&
        JudgeManifestFreshness(entry, {}, static_cast<std::int64_t>(std::time(nullptr))) == UpdFreshness::Expired) {
        std::printf("%s\n", UpdFreshnessWord(UpdFreshness::Expired));
        return kNotOk;
    }
    std::printf("%s\n", UpdResultName(result));
    if (result != UpdManifestResult::Ok)
        return kNotOk;
    PrintEntry(entry);
    return kOk;
}

constexpr std::int64_t kDefaultValidDays = 14;

// The body with its signed times when a key id is known, else as it is.
std::optional<std::string> BodyToSign(const Args& args, const std::string& fileKeyId, const std::string& body) {
    const std::string keyId = args.Option("--key-id").value_or(fileKeyId);
    if (keyId.empty()) {
        std::fprintf(stderr, "jkupd: no key id: signed without times, which only players that still read such "
                             "manifests accept\n");
        return body;
    }
    const auto issued = args.Option("--issued") ? Seconds(args.Option("--issued"))
                                                : std::optional<std::int64_t>(std::time(nullptr));
    const auto days = args.Option("--valid-days") ? Seconds(args.Option("--valid-days"))
                                                  : std::optional<std::int64_t>(kDefaultValidDays);
    const auto expires = args.Option("--expires") ? Seconds(args.Option("--expires"))
                                                  : (issued && days ? std::optional(*issued + *days * 86400) : std::nullopt);
    const auto withTimes = issued && expires ? AddUpdSignedTimes(body, *issued, *expires, keyId) : std::nullopt;
    if (!withTimes)
        std::fprintf(stderr, "jkupd: cannot add the signed times: the body must be a JSON object without "
                             "\"issued\", \"expires\" or \"key_id\", the key id valid and issued <= expires\n");
    return withTimes;
}

int Sign(const Args& args) {
    const auto keyPath = args.Option("--secret-key");
    if (args.positional.size() != 1 || !keyPath)
        return kUsage;
    const auto secret = ReadSecretKey(*keyPath);
    // Bodies larger than a manifest may be are still signed, so that tests can offer oversized ones.
    const auto body = ReadFile(args.positional[0], std::size_t(64) << 20);
    if (!secret || !body) {
        if (secret)
            std::fprintf(stderr, "jkupd: cannot read %s\n", args.positional[0].c_str());
        return kUnusable;
    }
    const auto signedBody = BodyToSign(args, secret->id, *body);
    if (!signedBody)
        return kUnusable;
    const std::string manifest = SignUpdManifest(secret->seed, *signedBody);
    if (manifest.size() > kUpdManifestMaxBytes)
        std::fprintf(stderr, "jkupd: warning: %zu bytes, above the %zu the player accepts\n", manifest.size(),
                     kUpdManifestMaxBytes);
    if (const auto out = args.Option("--out")) {
        std::ofstream file(PathOf(*out), std::ios::binary | std::ios::trunc);
        if (!file || !file.write(manifest.data(), static_cast<std::streamsize>(manifest.size())) ||
            !file.flush()) {
            std::fprintf(stderr, "jkupd: cannot write %s\n", out->c_str());
            return kUnusable;
        }
        return kOk;
    }
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY); // the signature covers the bytes: no CR may be added
#endif
    return WriteAll(stdout, manifest) ? kOk : kUnusable;
}

int PublicKey(const Args& args) {
    const auto keyPath = args.Option("--secret-key");
    if (!args.positional.empty() || !keyPath)
        return kUsage;
    const auto secret = ReadSecretKey(*keyPath);
    if (!secret)
        return kUnusable;
    std::printf("%s\n", PublicKeyLine(*secret).c_str());
    return kOk;
}

int KeyGen(const Args& args) {
    const std::string keyId = args.Option("--key-id").value_or(std::string());
    if (args.positional.size() != 1 || args.options.size() != (keyId.empty() ? 0u : 1u))
        return kUsage;
    if (!keyId.empty() && !UpdKeyIdIsValid(keyId)) {
        std::fprintf(stderr, "jkupd: a key id is 1 to 32 letters, digits, '-', '_' or '.'\n");
        return kUsage;
    }
    const std::string& path = args.positional[0];
    if (std::filesystem::exists(PathOf(path))) {
        std::fprintf(stderr, "jkupd: %s exists; a secret key is never overwritten\n", path.c_str());
        return kUnusable;
    }
    if (sodium_init() < 0)
        return kUnusable;
    SecretKey secret;
    secret.id = keyId;
    randombytes_buf(secret.seed.data(), secret.seed.size());
    const std::string line = (keyId.empty() ? "" : keyId + " ") + EncodeBase64(secret.seed) + "\n";
    const std::string publicLine = PublicKeyLine(secret);
    sodium_memzero(secret.seed.data(), secret.seed.size());
    std::ofstream file(PathOf(path), std::ios::binary);
    if (!file || !file.write(line.data(), static_cast<std::streamsize>(line.size())) || !file.flush()) {
        std::fprintf(stderr, "jkupd: cannot write %s\n", path.c_str());
        return kUnusable;
    }
    std::printf("%s\n", publicLine.c_str());
    return kOk;
}

int Run(int argc, char** argv) {
    if (argc < 2)
        return kUsage;
    const Args args = SplitArgs(argc, argv);
    if (!args.ok)
        return kUsage;
    const std::string command = argv[1];
    if (command == "verify")
        return Verify(args);
    if (command == "sign")
        return Sign(args);
    if (command == "pubkey")
        return PublicKey(args);
    if (command == "keygen")
        return KeyGen(args);
    return kUsage;
}

} // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32); // no library from the working folder
#endif
    const int code = Run(argc, argv);
    if (code == kUsage)
        std::fprintf(stderr, "usage: jkupd verify MANIFEST --app NAME [--pubkey [ID=]BASE64]...\n"
                             "       jkupd sign --secret-key FILE BODY [--key-id ID] [--issued SECONDS]\n"
                             "                  [--expires SECONDS | --valid-days N] [--out MANIFEST]\n"
                             "       jkupd pubkey --secret-key FILE\n"
                             "       jkupd keygen SECRET_FILE [--key-id ID]\n");
    return code;
}
