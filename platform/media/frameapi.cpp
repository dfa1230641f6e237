// The Frame_* calls, shared by the layer and its fake.
#include "frame.h"

using media::ShownFrame;

namespace {

// The cast is unchecked: the pointer must be the ShownFrame that the handler was given.
const ShownFrame* shown(void* frame)
{
    return static_cast<const ShownFrame*>(frame);
}

}  // namespace

extern "C" {

int Frame_GetVideoFormat(void* frame)
{
    return frame ? shown(frame)->format : 0;
}

unsigned int Frame_GetVideoWidth(void* frame)
{
    return frame ? unsigned(shown(frame)->width) : 0;
}

unsigned int Frame_GetVideoHeight(void* frame)
{
    return frame ? unsigned(shown(frame)->height) : 0;
}

unsigned int Frame_GetVideoStride0(void* frame)
{
    return frame ? unsigned(shown(frame)->stride) : 0;
}

unsigned char* Frame_GetVideoData0(void* frame)
{
    return frame ? shown(frame)->data : nullptr;
}

// The stored time is signed. Without the test, -1 would come out as the largest unsigned 64-bit
// value, so negative times are reported as 0.
unsigned long long Frame_GetPresentationTime(void* frame)
{
    return frame && shown(frame)->ptsUs > 0 ? uint64_t(shown(frame)->ptsUs) : 0;
}

}  // extern "C"
