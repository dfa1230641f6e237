#pragma once
// The frame handed to a PlayerVideoFrameHandler, read through the Frame_* calls.

#include "media.h"

#include <cstdint>

namespace media {

struct ShownFrame {
    int format = FRAME_FORMAT_BGRA;
    int width = 0;
    int height = 0;
    int stride = 0;
    unsigned char* data = nullptr;
    int64_t ptsUs = 0;
};

}  // namespace media
