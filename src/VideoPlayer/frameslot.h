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
    std::vector<uint8_t> pixels;
    int width = 0;
    int height = 0;
    int stride = 0;
    bool null = true;  // a frame without pixels: draw black
};

class FrameSlot : public QObject {
    Q_OBJECT
public:
    explicit FrameSlot(QObject* parent = nullptr) : QObject(parent) {}
    // Any thread: copies height x stride bytes (none for null data) before it returns.
    void post(const unsigned char* data, unsigned width, unsigned height, unsigned stride);
    // GUI thread: swaps the newest frame into `frame`; false when none came since the last take.
    bool take(SlotFrame& frame);

signals:
    // Emitted by post when no earlier call is still pending; connect it queued.
    void frameReady();

private:
    std::mutex m_writeMutex;  // posters among themselves, never against the GUI thread
    SlotFrame m_spare;
    std::mutex m_mutex;
    SlotFrame m_pending;
    bool m_hasPending = false;
    bool m_callPending = false;
};
