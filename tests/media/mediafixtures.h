#pragma once
// Media files made once per test program with the media generator.

#include "mediagen.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace mediatest {

constexpr unsigned kClipRgb = 0x2060c0;
constexpr double kClipSeconds = 2.0;
constexpr double kVoiceSeconds = 1.5;

struct Files {
    std::string clip;       // 2 s, 160 x 120, 25 fps, with a tone
    std::string voice;      // 1.5 s of AAC, mono
    std::string truncated;  // the clip cut in half
    std::string notMedia;   // text
    std::string missing;
};

inline const Files& files()
{
    static testsupport::TempDir dir;  // removed at exit
    static Files f = [] {
        Files made;
        made.clip = dir.file("clip.mp4");
        made.voice = dir.file("voice.m4a");
        made.truncated = dir.file("truncated.mp4");
        made.notMedia = dir.file("notes.mp4");
        made.missing = dir.file("missing.mp4");
        mediagen::VideoSpec spec;
        spec.rgb = kClipRgb;
        spec.seconds = kClipSeconds;
        std::string error;
        if (!mediagen::writeVideoClip(made.clip, spec, &error) || !mediagen::writeVoiceClip(made.voice, kVoiceSeconds, &error)) {
            ADD_FAILURE() << "fixture: " << error;
            return made;
        }
        const std::string bytes = testsupport::readFile(made.clip);
        testsupport::writeFile(made.truncated, bytes.substr(0, bytes.size() / 2));
        testsupport::writeFile(made.notMedia, "These are not the pictures you are looking for.\n");
        return made;
    }();
    return f;
}

// True when a BGRA pixel is near the 0xRRGGBB colour (lossy coding moves it a little).
inline bool nearColour(const unsigned char* bgra, unsigned rgb, int tolerance = 16)
{
    const int r = int((rgb >> 16) & 0xff), g = int((rgb >> 8) & 0xff), b = int(rgb & 0xff);
    return std::abs(bgra[0] - b) <= tolerance && std::abs(bgra[1] - g) <= tolerance && std::abs(bgra[2] - r) <= tolerance;
}

}  // namespace mediatest
