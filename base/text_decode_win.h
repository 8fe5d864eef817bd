#pragma once
// The platform's half of decoding text files: legacy code pages through MultiByteToWideChar.
#include <string_view>

#include "base/text_decode.h"

// A decoder for the ANSI code page that goes with the interface language (see
// LegacyCodePageForLanguage); it fails where the bytes are not valid in that code page.
LegacyDecoder PlatformLegacyDecoder(std::string_view interfaceCode);

// The text of a file's bytes as DecodeTextBytes reads them, with the platform's legacy decoder.
std::optional<std::u16string> DecodeTextFileBytes(std::string_view bytes, std::string_view interfaceCode);
