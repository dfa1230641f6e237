#pragma once
// Packets between the demuxer and one decoder, tagged with the seek serial
// they belong to. Not locked itself: the player's mutex guards it.

#include <cstddef>
#include <deque>

extern "C" {
#include <libavcodec/packet.h>
}

namespace media {

class PacketQueue {
public:
    struct Item {
        AVPacket* packet = nullptr;  // null marks the end of the stream
        int serial = 0;
    };

    PacketQueue(size_t maxPackets, size_t maxBytes) : m_maxPackets(maxPackets), m_maxBytes(maxBytes) {}
    ~PacketQueue() { clear(); }
    PacketQueue(const PacketQueue&) = delete;
    PacketQueue& operator=(const PacketQueue&) = delete;

    bool empty() const { return m_items.empty(); }
    bool full() const { return m_items.size() >= m_maxPackets || m_bytes >= m_maxBytes; }

    // Takes over the packet (null for the end marker).
    void push(AVPacket* packet, int serial)
    {
        m_items.push_back({packet, serial});
        if (packet)
            m_bytes += size_t(packet->size);
    }

    Item pop()
    {
        Item item = m_items.front();
        m_items.pop_front();
        if (item.packet)
            m_bytes -= size_t(item.packet->size);
        return item;
    }

    void clear()
    {
        for (Item& item : m_items)
            av_packet_free(&item.packet);
        m_items.clear();
        m_bytes = 0;
    }

private:
    std::deque<Item> m_items;
    size_t m_bytes = 0;
    const size_t m_maxPackets;
    const size_t m_maxBytes;
};

}  // namespace media
