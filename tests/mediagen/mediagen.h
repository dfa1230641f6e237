#pragma once
// Real media files for tests and fixtures, made with libavcodec's own encoders
// (and Qt for still pictures); nothing is downloaded.

#include <string>

class QImage;

namespace mediagen {

struct VideoSpec {
    int width = 160;
    int height = 120;
    double seconds = 2.0;
    int fps = 25;
    bool withAudio = true;     // a 440 Hz tone
    unsigned rgb = 0x2060c0;   // flat colour of every frame, so tests can check pixels
    bool numbered = false;     // the frame's number drawn along the bottom (frameNumber reads it)
    int keyInterval = 0;       // frames from one key frame to the next; 0: one a second
    std::string scene;         // non-empty: frames show scene() with this caption in place of the flat colour
};

// An .mp4 clip of flat-coloured frames (with a moving bar) and an optional tone.
bool writeVideoClip(const std::string& path, const VideoSpec& spec, std::string* error = nullptr);

// The number of a numbered clip's frame in a picture of it at any size (the
// picture area only); -1 when the picture holds no readable number.
int frameNumber(const QImage& picture);

// A voice clip (AAC in .m4a, mono) of a tone lasting the given seconds.
bool writeVoiceClip(const std::string& path, double seconds, std::string* error = nullptr);

// A baseline JPEG of one flat colour.
bool writeJpeg(const std::string& path, int width, int height, unsigned rgb = 0xc04020);

// A picture with detail, as a camera would take one: a sky-to-ground gradient
// in the hue of rgb, shapes, a grid and the caption, drawn with Qt.
QImage scene(int width, int height, unsigned rgb, const std::string& caption);

// That picture as a baseline JPEG.
bool writeSceneJpeg(const std::string& path, int width, int height, unsigned rgb, const std::string& caption);

}  // namespace mediagen
