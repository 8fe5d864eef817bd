#include "subtitles/embedded_text_win.h"

// Filled in with the Matroska text reader.
void ReadEmbeddedTextTracks(const std::u16string&, const EmbeddedTextHandlers&, const std::atomic<bool>*) {}
