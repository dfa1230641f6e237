/*
 * Passes frames through three buffers that change places by swapping: a poster fills the spare
 * one, publish makes it the pending one, and take trades that for the caller's old frame.
 */
#include "frameslot.h"

#include <cstring>

void FrameSlot::post(const unsigned char* data, unsigned width, unsigned height, unsigned stride)
{
    std::lock_guard<std::mutex> writer(m_writeMutex);
    m_spare.width = int(width);
    m_spare.height = int(height);
    m_spare.stride = int(stride);
    m_spare.null = data == nullptr;
    m_spare.yuv = false;
    if (data) {
        m_spare.pixels.resize(size_t(stride) * height);
        std::memcpy(m_spare.pixels.data(), data, m_spare.pixels.size());
    }
    publish();
}

void FrameSlot::postYuv(const unsigned char* const* planes, unsigned width, unsigned height, const unsigned* strides)
{
    std::lock_guard<std::mutex> writer(m_writeMutex);
    m_spare.width = int(width);
    m_spare.height = int(height);
    m_spare.null = planes == nullptr || strides == nullptr;
    m_spare.yuv = true;
    if (!m_spare.null) {
        // For height 480 and strides 640, 320 and 320 the planes take 307200 + 76800 + 76800 =
        // 460800 bytes.
        const size_t rows[3] = {height, height / 2, height / 2};
        size_t total = 0;
        for (int i = 0; i < 3; ++i) {
            m_spare.strides[i] = int(strides[i]);
            total += size_t(strides[i]) * rows[i];
        }
        m_spare.pixels.resize(total);
        uint8_t* out = m_spare.pixels.data();
        for (int i = 0; i < 3; ++i) {
            std::memcpy(out, planes[i], size_t(strides[i]) * rows[i]);
            out += size_t(strides[i]) * rows[i];
        }
    }
    publish();
}

void FrameSlot::publish()
{
    bool signal = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A pending frame not yet taken becomes the spare one and is overwritten by the next post.
        std::swap(m_spare, m_pending);
        m_hasPending = true;
        signal = !m_callPending;
        m_callPending = true;
    }
    // Emitted after m_mutex is released, because take locks it too.
    if (signal)
        emit frameReady();
}

bool FrameSlot::take(SlotFrame& frame)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Cleared even when no frame waits; otherwise publish would never signal again.
    m_callPending = false;
    if (!m_hasPending)
        return false;
    std::swap(frame, m_pending);
    m_hasPending = false;
    return true;
}
