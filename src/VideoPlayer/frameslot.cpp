#include "frameslot.h"

#include <cstring>

void FrameSlot::post(const unsigned char* data, unsigned width, unsigned height, unsigned stride)
{
    std::lock_guard<std::mutex> writer(m_writeMutex);
    m_spare.width = int(width);
    m_spare.height = int(height);
    m_spare.stride = int(stride);
    m_spare.null = data == nullptr;
    if (data) {
        m_spare.pixels.resize(size_t(stride) * height);
        std::memcpy(m_spare.pixels.data(), data, m_spare.pixels.size());
    }
    bool signal = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::swap(m_spare, m_pending);
        m_hasPending = true;
        signal = !m_callPending;
        m_callPending = true;
    }
    if (signal)
        emit frameReady();
}

bool FrameSlot::take(SlotFrame& frame)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_callPending = false;
    if (!m_hasPending)
        return false;
    std::swap(frame, m_pending);
    m_hasPending = false;
    return true;
}
