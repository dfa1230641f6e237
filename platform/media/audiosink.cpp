/*
 * Plays 16-bit signed little-endian samples on the default Qt audio device in push mode. open()
 * starts the output and keeps the QIODevice it returns, and write() pushes samples into that.
 * Without an output the sink counts as drained and takes no bytes. setSuspended() and reset()
 * share the suspended flag, so that a restart does not end a pause. pump() has to be called
 * regularly on the thread that opened the sink, because the output relies on that thread's events.
 */
#include "audiosink.h"

#include <QAudioDeviceInfo>
#include <QAudioOutput>
#include <QCoreApplication>
#include <QEventLoop>

namespace media {

AudioSink::AudioSink() = default;

AudioSink::~AudioSink()
{
    // The output goes before the event loop, whose dispatcher its timers need.
    if (m_output)
        m_output->stop();
    m_output.reset();
    m_loop.reset();
}

bool AudioSink::open(int sampleRate, int channels)
{
    if (!QCoreApplication::instance())
        return false;
    const QAudioDeviceInfo device = QAudioDeviceInfo::defaultOutputDevice();
    if (device.isNull())
        return false;
    m_loop = std::make_unique<QEventLoop>();
    QAudioFormat format;
    format.setSampleRate(sampleRate > 0 ? sampleRate : 44100);
    format.setChannelCount(channels);
    format.setSampleSize(16);
    format.setCodec("audio/pcm");
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setSampleType(QAudioFormat::SignedInt);
    if (!device.isFormatSupported(format)) {
        // The nearest format may have another sample rate or channel count, which is accepted, so
        // the caller must convert to what format() says. Only the sample layout has to match.
        format = device.nearestFormat(format);
        if (format.sampleSize() != 16 || format.sampleType() != QAudioFormat::SignedInt
            || format.byteOrder() != QAudioFormat::LittleEndian || format.channelCount() < 1)
            return false;
    }
    m_format = format;
    m_output = std::make_unique<QAudioOutput>(device, format);
    // A short buffer keeps volume changes and pauses quick to be heard.
    m_output->setBufferSize(format.bytesForDuration(120000));
    // The buffer size has to be set before this call to take effect. At 44100 Hz stereo, 120 ms
    // come to 21168 bytes.
    m_device = m_output->start();
    if (!m_device || m_output->error() != QAudio::NoError) {
        m_output.reset();
        m_device = nullptr;
        return false;
    }
    return true;
}

int AudioSink::bytesFree() const
{
    return m_output && !m_suspended ? m_output->bytesFree() : 0;
}

int AudioSink::write(const char* data, int bytes)
{
    if (!m_device || bytes <= 0)
        return 0;
    const qint64 taken = m_device->write(data, bytes);
    return taken > 0 ? int(taken) : 0;
}

void AudioSink::setSuspended(bool suspended)
{
    if (!m_output || suspended == m_suspended)
        return;
    m_suspended = suspended;
    if (suspended)
        m_output->suspend();
    else
        m_output->resume();
}

void AudioSink::reset()
{
    if (!m_output)
        return;
    m_output->stop();
    // Each start returns a new device and runs at once, so the pointer is replaced and a pause is
    // applied again.
    m_device = m_output->start();
    if (m_suspended)
        m_output->suspend();
}

bool AudioSink::drained() const
{
    if (!m_output)
        return true;
    return m_output->state() == QAudio::IdleState || m_output->bytesFree() >= m_output->bufferSize();
}

int64_t AudioSink::bufferedUs() const
{
    if (!m_output)
        return 0;
    // With 21168 bytes of buffer at 44100 Hz stereo and 10584 free, this gives 60000.
    return m_format.durationForBytes(m_output->bufferSize() - m_output->bytesFree());
}

void AudioSink::pump()
{
    if (m_loop)
        m_loop->processEvents(QEventLoop::AllEvents);
}

}  // namespace media
