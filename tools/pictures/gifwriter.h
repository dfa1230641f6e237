#pragma once
// A small writer of (animated) GIF files: one global palette of at most 256
// colours, LZW-coded frames, a looping extension when there is more than one
// frame. Enough for the program's own generated pictures.

#include <QImage>
#include <QString>
#include <vector>

namespace pictures {

struct GifFrame {
    QImage image;       // every frame has the size of the first
    int delayMs = 100;  // rounded down to GIF's 10 ms steps
};

// Writes the frames to path; false when there is no frame, the frames differ
// in size, they hold more than 256 colours, or the file cannot be written.
bool writeGif(const QString& path, const std::vector<GifFrame>& frames);

// The LZW code stream of GIF for indices coded with minCodeSize bits (exposed
// for tests of the writer itself).
std::vector<unsigned char> lzwEncode(const std::vector<unsigned char>& indices, int minCodeSize);

}  // namespace pictures
