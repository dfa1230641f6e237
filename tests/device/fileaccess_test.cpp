// Device file access (FileManager) through the fake device layer and,
// built a second time with FILEACCESS_EMULATOR, through the real device
// layer (libimobiledevice's file conduit client) against the emulator's
// file service.

#include "filemanager.h"
#include "mobiledevice.h"

#ifdef FILEACCESS_EMULATOR
#include "devemu.h"
#else
#include "mobiledevice_fake.h"
#endif

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Reads device files through FileManager and checks the bytes, return codes and requests made. Rig
// hides which device layer is underneath: both versions offer the same calls to place a file, make
// its reads fail and count requests, so most tests are shared by the two builds. The fixture gives
// the rig's device to FileManager and starts the file service, after which tests go through
// readFile, which copies the result and frees the buffer.
const char kUdid[] = "7c1d2e3f4a5b6c7d8e9f0a1b2c3d4e5f6a7b8c9d";

// The values run from 1 to 251 (offsets 0, 1 and 2 give 1, 132 and 12) and repeat every 251 bytes.
// 131072 is not a multiple of 251, so a chunk that is repeated or put in the wrong place changes
// the content, and no zero byte can pass for the terminator.
std::string pattern(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = char(i * 131 % 251 + 1);
    return s;
}

#ifdef FILEACCESS_EMULATOR
// A paired, attached device of the emulator, reached through the real layer.
class Rig {
public:
    Rig()
    {
        // The order matters: start() settles the socket path, exportAddress() publishes it, and
        // the device must be attached before the real layer is asked to look it up.
        m_emu.start();
        m_emu.exportAddress();
        m_emu.addDevice(kUdid);
        m_emu.attach(kUdid);
        m_device = AMDeviceLookup(kUdid);
    }
    ~Rig() { m_emu.stop(); }
    am_device* device() const { return m_device; }
    void setFile(const std::string& path, const std::string& bytes) { m_emu.setFile(kUdid, path, bytes); }
    void failReadsAt(const std::string& path, uint64_t offset) { m_emu.setFileReadError(kUdid, path, offset); }
    // The file-service requests so far whose text starts with prefix.
    size_t requests(const std::string& prefix) const
    {
        // Rebuilds the start of the emulator's log line, so that requests for other devices and
        // lockdown requests are left out.
        const std::string head = std::string(kUdid) + " AFC " + prefix;
        const auto all = m_emu.requests();
        return std::count_if(all.begin(), all.end(), [&](const std::string& r) { return r.rfind(head, 0) == 0; });
    }

private:
    devemu::Emulator m_emu;
    am_device* m_device = nullptr;
};
#else
class Rig {
public:
    Rig()
    {
        mdfake::reset();
        m_device = mdfake::addDevice(kUdid);
        mdfake::attach(m_device);
        mdfake::setService(m_device, "com.apple.afc", -1);
    }
    am_device* device() const { return m_device; }
    void setFile(const std::string& path, const std::string& bytes) { mdfake::setFile(m_device, path, bytes); }
    void failReadsAt(const std::string& path, uint64_t offset) { mdfake::setFileReadError(m_device, path, offset); }
    // Takes the emulator's operation names, so shared tests need not know the build, and swaps in
    // the fake's name while keeping the rest: "FileRead" becomes "AFCFileRefRead". A new operation
    // needs a row in the table.
    size_t requests(const std::string& prefix) const
    {
        static const std::pair<const char*, const char*> kNames[] = {
            {"FileOpen", "AFCFileRefOpen"}, {"FileRead", "AFCFileRefRead"}, {"FileInfo", "AFCFileInfoOpen"}};
        std::string call;
        for (const auto& n : kNames)
            if (prefix.rfind(n.first, 0) == 0)
                call = n.second + prefix.substr(std::string(n.first).size());
        const auto all = mdfake::calls();
        return std::count_if(all.begin(), all.end(), [&](const std::string& r) { return r.rfind(call, 0) == 0; });
    }

private:
    am_device* m_device = nullptr;
};
#endif

struct Read {
    int rc = 0;
    std::string bytes;
    bool terminated = false;  // a zero byte after the data
    bool null = true;
};

// GetFileData returns its buffer through the reference and leaves the caller to release it with
// delete[]. The null flag is kept apart from the bytes, since empty bytes alone would not show
// whether a buffer came back.
Read readFile(FileManager& fm, const std::string& path)
{
    unsigned char* data = nullptr;
    unsigned int size = 0;
    Read r;
    r.rc = fm.GetFileData(path.c_str(), data, size);
    r.null = data == nullptr;
    if (data) {
        r.bytes.assign(reinterpret_cast<char*>(data), size);
        // Looks one past the reported size: the buffer has to hold size + 1 bytes, the last of
        // them zero and not counted.
        r.terminated = data[size] == 0;
        delete[] data;
    }
    return r;
}

class FileAccess : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The handle has to be set before the service is started on it; if the start fails, the
        // fatal assertion keeps the test body from running.
        m_fm.SetDeviceHandle(reinterpret_cast<long>(m_rig.device()));
        ASSERT_TRUE(m_fm.StartAFCService());
    }
    Rig m_rig;
    FileManager m_fm;
};

// Whole files at the chunk size and just past it, and the one-byte file.
TEST_F(FileAccess, WholeFilesOfEverySize)
{
    for (size_t size : {size_t(1), size_t(131072), size_t(131073), size_t(400000)}) {
        const std::string path = "/iTunes_Control/iTunes/f" + std::to_string(size);
        const std::string bytes = pattern(size);
        m_rig.setFile(path, bytes);
        const Read r = readFile(m_fm, path);
        EXPECT_EQ(r.rc, 0) << size;
        EXPECT_EQ(r.bytes.size(), size);
        // Compared as a boolean so that a mismatch does not print up to 400000 bytes twice.
        EXPECT_TRUE(r.bytes == bytes) << size << " bytes come back as written";
        EXPECT_TRUE(r.terminated) << size;
    }
}

#ifndef FILEACCESS_EMULATOR
// The layer is asked for at most 131,072 bytes at a time (the real client
// splits requests further on its own).
TEST_F(FileAccess, ChunksOfAtMost131072Bytes)
{
    // 131073 bytes take one full chunk and one of a single byte. The exact count of 1 for 131072
    // also rules out an extra read just to find the end.
    for (const auto& c : {std::make_pair(size_t(131072), size_t(1)), std::make_pair(size_t(131073), size_t(2))}) {
        const std::string path = "/Books/chunks" + std::to_string(c.first);
        m_rig.setFile(path, pattern(c.first));
        mdfake::clearCalls();
        EXPECT_EQ(readFile(m_fm, path).rc, 0);
        EXPECT_EQ(m_rig.requests("FileRead"), c.second) << c.first << " bytes";
    }
}
#endif

TEST_F(FileAccess, EmptyFileIsANullSizeAndIsNotOpened)
{
    m_rig.setFile("/Books/empty", "");
    testing::internal::CaptureStdout();
    const Read r = readFile(m_fm, "/Books/empty");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(r.rc, -1);
    EXPECT_TRUE(r.null);
    EXPECT_NE(out.find("/Books/empty has a null size\n"), std::string::npos) << out;
    // The size comes from the file information, so an empty file is turned away before an open is
    // sent.
    EXPECT_EQ(m_rig.requests("FileOpen"), 0u);
}

TEST_F(FileAccess, MissingFileGivesTheServiceError)
{
    testing::internal::CaptureStdout();
    const Read r = readFile(m_fm, "/Books/missing");
    const std::string out = testing::internal::GetCapturedStdout();
    // The service's own code is passed on here, unlike the plain -1 for an empty file or a failed
    // read.
    EXPECT_EQ(r.rc, kAFCNotFoundError);
    EXPECT_TRUE(r.null);
    EXPECT_NE(out.find("/Books/missing doesn't exist\n"), std::string::npos) << out;
}

// A read that fails part way gives nothing, and the service stays usable.
TEST_F(FileAccess, FailedReadMidFile)
{
    // With chunks of 131072 bytes these offsets fail at the very start, inside the first chunk,
    // exactly where the second begins, and inside the second after a good first one.
    for (uint64_t at : {uint64_t(0), uint64_t(65536), uint64_t(131072), uint64_t(200000)}) {
        const std::string path = "/Books/broken" + std::to_string(at);
        m_rig.setFile(path, pattern(300000));
        m_rig.failReadsAt(path, at);
        const Read r = readFile(m_fm, path);
        EXPECT_EQ(r.rc, -1) << "failing at " << at;
        EXPECT_TRUE(r.null) << at;
    }
    // Uses the same FileManager and service connection as the failed reads, which must not have
    // left it unusable.
    m_rig.setFile("/Books/fine", "still readable");
    const Read after = readFile(m_fm, "/Books/fine");
    EXPECT_EQ(after.rc, 0);
    EXPECT_EQ(after.bytes, "still readable");
}

}  // namespace
