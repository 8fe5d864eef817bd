// Playlist files come from anywhere: any bytes must read without a fault, and no accepted entry
// may be a URL.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "base/utf.h"
#include "playlist/m3u.h"

namespace {

// A stand-in for the platform's code-page decoder: every byte one character, except one value it
// refuses, so that both the legacy text and the fallback after a refusal are reached.
std::optional<std::u16string> Latin1OrRefuse(std::string_view bytes) {
    std::u16string text;
    for (const char byte : bytes) {
        if (static_cast<unsigned char>(byte) == 0x81)
            return std::nullopt;
        text.push_back(static_cast<unsigned char>(byte));
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first line names the playlist file's own path; the rest is its content.
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\n');
    const std::u16string playlistPath = Utf8ToUtf16(input.substr(0, split == std::string::npos ? 0 : split));
    const std::string content = split == std::string::npos ? input : input.substr(split + 1);
    // The path decides the decoding (".m3u8" is UTF-8); the input's own first line chooses it.
    for (const auto& entry : ReadM3uEntries(content, playlistPath, Latin1OrRefuse)) {
        if (entry.find(u"://") != std::u16string::npos && playlistPath.find(u"://") == std::u16string::npos)
            std::abort();
    }
    PathHostKey(Utf8ToUtf16(input));
    return 0;
}
