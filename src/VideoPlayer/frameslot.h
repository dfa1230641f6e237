#pragma once
// Hands decoded frames from any thread to the GUI thread through one slot:
// the latest frame wins, at most one queued call is pending, and the three
// pixel buffers are reused. The posting side never waits for the GUI thread
// (it only swaps a buffer under a short lock).

#include <QObject>

#include <cstdint>
#include <mutex>
#include <vector>

struct SlotFrame {
    std::vector<uint8_t> pixels;  // BGRA rows, or the Y, U and V planes one after another
    int width = 0;
    int height = 0;
    int stride = 0;
    bool null = true;  // a frame without pixels: draw black
    bool yuv = false;  // three planes of 4:2:0, with the strides below
    int strides[3] = {0, 0, 0};
    // Where plane n starts in pixels (YUV frames).
    const uint8_t* plane(int n) const
    {
        size_t at = 0;
        for (int i = 0; i < n; ++i)
            at += size_t(strides[i]) * size_t(i == 0 ? height : height / 2);
        return pixels.data() + at;
    }
};

class FrameSlot : public QObject {
    Q_OBJECT
public:
    explicit FrameSlot(QObject* parent = nullptr) : QObject(parent) {}
    // Any thread: copies height x stride bytes (none for null data) before it returns.
    void post(const unsigned char* data, unsigned width, unsigned height, unsigned stride);
    // Any thread: a YUV 4:2:0 frame, the Y plane height rows of strides[0]
    // bytes, U and V height / 2 rows of strides[1] and strides[2]; copied
    // before the call returns. Null planes clear to black.
    void postYuv(const unsigned char* const* planes, unsigned width, unsigned height, const unsigned* strides);
    // GUI thread: swaps the newest frame into `frame`; false when none came since the last take.
    bool take(SlotFrame& frame);

signals:
    // Emitted by post when no earlier call is still pending; connect it queued.
    void frameReady();

private:
    // Hands m_spare over as the newest frame (m_writeMutex held).
    void publish();

    std::mutex m_writeMutex;  // posters among themselves, never against the GUI thread
    SlotFrame m_spare;
    std::mutex m_mutex;
    SlotFrame m_pending;
    bool m_hasPending = false;
    bool m_callPending = false;
};
