#pragma once
// Subtitle files beside a video: "Film.mkv" takes "Film.srt", "Film.en.srt",
// "Film.English.forced.ass" and the same names in a "Subs" or "Subtitles" folder beside it.
#include <string>
#include <string_view>
#include <vector>

#include "subtitles/subtitle_file.h"

struct Sidecar {
    std::u16string path; // as given, relative to the video's folder ("Subs\Film.en.srt")
    SubtitleFormat format = SubtitleFormat::Srt;
    // Lower-case ISO 639-1 code, with a script or region when the name gives one ("en",
    // "pt-br", "zh-hans"); a language code the player does not know as written; empty when the
    // name gives none.
    std::string language;
    bool forced = false;          // "forced" or "foreign": only the parts in another language
    bool hearingImpaired = false; // "sdh" or "cc"
    bool isDefault = false;       // "default"

    bool operator==(const Sidecar&) const = default;
};

// The sidecars of the video among the names the caller listed: the files of the video's folder
// by name ("Film.srt") and those of its Subs and Subtitles folders, any case, with that folder
// before a '\' or '/' ("Subs\Film.srt"). A sidecar's name is the video's name without its
// extension (letters compared without case), then dot-separated tags, then .srt, .vtt, .ass or
// .ssa. A tag is a language code ("en", "eng", "pt-BR"), a language's English or own name
// ("English", "Deutsch", "Français") or a flag (forced, foreign, sdh, cc, default); a name with
// any other tag ("Film.part2.srt") belongs to another video. The video's own folder comes first,
// then the subfolders by name; within a folder, names in order.
std::vector<Sidecar> FindSidecars(std::u16string_view videoName, const std::vector<std::u16string>& names);
