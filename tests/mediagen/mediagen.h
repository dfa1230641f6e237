#pragma once
// Real media files for tests and fixtures, made with libavcodec's own encoders
// (and Qt for still pictures); nothing is downloaded.

#include <string>

namespace mediagen {

struct VideoSpec {
    int width = 160;
    int height = 120;
    double seconds = 2.0;
    int fps = 25;
    bool withAudio = true;     // a 440 Hz tone
    unsigned rgb = 0x2060c0;   // flat colour of every frame, so tests can check pixels
};

// An .mp4 clip of flat-coloured frames (with a moving bar) and an optional tone.
bool writeVideoClip(const std::string& path, const VideoSpec& spec, std::string* error = nullptr);

// A voice clip (AAC in .m4a, mono) of a tone lasting the given seconds.
bool writeVoiceClip(const std::string& path, double seconds, std::string* error = nullptr);

// A baseline JPEG of one flat colour.
bool writeJpeg(const std::string& path, int width, int height, unsigned rgb = 0xc04020);

}  // namespace mediagen
