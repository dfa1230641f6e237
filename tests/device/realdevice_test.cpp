// Detection and device properties through the real device layer
// (libimobiledevice and libusbmuxd) against the emulator.

#include "SingleiPhoneInfo.h"
#include "connectcallback.h"
#include "mobiledevice.h"
#include "devemu.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// Follows devices from attach to detach through the real device layer, with one emulator shared by
// the whole suite. The suite setup prepares three devices and attaches the first, then a new
// ConnectCallback for each test records its events in m_events. Tests pick a device handle out of
// those events and give it to SingleiPhoneInfo to read. The first device stays attached
// throughout, so a new callback reports it again.
const char kEarly[] = "0e1d2c3b4a5968778695a4b3c2d1e0f102132435";
const char kLate[] = "5a4b3c2d1e0f0e1d2c3b4a596877869510213243";
const char kUnpaired[] = "aa4b3c2d1e0f0e1d2c3b4a5968778695102132bb";

struct Event {
    tagDeviceState state;
    void* device;
    bool onGuiThread;
};

class RealDevice : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_emu = new devemu::Emulator;
        ASSERT_TRUE(s_emu->start());
        // The address has to be in the environment before a test creates its ConnectCallback,
        // which starts the real layer listening.
        s_emu->exportAddress();
        s_emu->addDevice(kEarly);
        s_emu->addDevice(kLate);
        s_emu->addDevice(kUnpaired);
        s_emu->setPaired(kUnpaired, false);
        s_emu->setValue(kLate, "DeviceName", plist::Value::string("Late iPhone"));
        s_emu->setValue(kLate, "ProductType", plist::Value::string("iPad4,2"));
        s_emu->attach(kEarly);  // plugged in before detection starts
    }
    static void TearDownTestSuite()
    {
        delete s_emu;
        s_emu = nullptr;
    }

    void SetUp() override
    {
        m_callback.reset(new ConnectCallback);
        QObject::connect(m_callback.get(), &ConnectCallback::emitDeviceStateChange,
                         [this](tagDeviceState s, void* d) {
                             m_events.push_back({s, d, QThread::currentThread() == qApp->thread()});
                         });
    }
    // The lambda writes to m_events through this, so the callback is destroyed here, while the
    // fixture is still whole.
    void TearDown() override { m_callback.reset(); }

    // Accepts more than n events, so a caller that needs a particular one has to check its
    // position or search for it.
    bool waitEvents(size_t n) { return testsupport::waitFor([&] { return m_events.size() >= n; }, 30000); }

    static devemu::Emulator* s_emu;
    std::unique_ptr<ConnectCallback> m_callback;
    std::vector<Event> m_events;
};

devemu::Emulator* RealDevice::s_emu = nullptr;

TEST_F(RealDevice, AttachReadDetach)
{
    ASSERT_TRUE(waitEvents(1)) << "the device plugged in before the start is seen";
    EXPECT_EQ(m_events[0].state, CONNECT);
    EXPECT_TRUE(m_events[0].onGuiThread);
    void* early = m_events[0].device;

    SingleiPhoneInfo* info = SingleiPhoneInfo::getInstance();
    info->setDevice(early);
    EXPECT_EQ(info->GetiPhoneInfo(), 1);
    EXPECT_EQ(info->getName(), "Emulated iPhone");
    EXPECT_EQ(info->getDeviceType(), "iPhone 5");
    EXPECT_EQ(info->getIOSVersion(), "7.1.2");
    EXPECT_EQ(info->getSerial(), "EMU0SERIAL01");
    EXPECT_EQ(info->getUniqueDeviceID(), kEarly);
    EXPECT_EQ(info->getPhoneNumber(), "+1 555 0100");

    s_emu->attach(kLate);
    ASSERT_TRUE(waitEvents(2));
    EXPECT_EQ(m_events[1].state, CONNECT);
    EXPECT_TRUE(m_events[1].onGuiThread);
    void* late = m_events[1].device;
    EXPECT_NE(late, early);
    info->setDevice(late);
    EXPECT_EQ(info->GetiPhoneInfo(), 1);
    EXPECT_EQ(info->getName(), "Late iPhone");
    // The model name comes from the product type iPad4,2 given in the suite setup, in place of the
    // emulator's usual value.
    EXPECT_EQ(info->getDeviceType(), "iPad Air");
    EXPECT_EQ(info->getUniqueDeviceID(), kLate);

    s_emu->detach(kLate);
    ASSERT_TRUE(waitEvents(3));
    EXPECT_EQ(m_events[2].state, DIS_CONNECT);
    // The detach carries the same handle as the attach, which is how a listener tells which device
    // has left.
    EXPECT_EQ(m_events[2].device, late);
    EXPECT_TRUE(m_events[2].onGuiThread);

    // The handle of a device that left fails cleanly.
    info->setDevice(late);
    EXPECT_EQ(info->GetiPhoneInfo(), 0);
    EXPECT_EQ(info->getName(), "");
}

TEST_F(RealDevice, UnpairedDeviceIsNotRead)
{
    s_emu->attach(kUnpaired);
    void* unpaired = nullptr;
    // The device attached since the setup is reported in this test too and the order is not fixed,
    // so the unpaired one is found by its identifier and not by its index.
    ASSERT_TRUE(testsupport::waitFor([&] {
        for (const Event& e : m_events)
            if (e.state == CONNECT && std::string(AMDeviceGetIdentifier(static_cast<am_device*>(e.device))) == kUnpaired)
                unpaired = e.device;
        return unpaired != nullptr;
    }, 30000));
    SingleiPhoneInfo* info = SingleiPhoneInfo::getInstance();
    info->setDevice(unpaired);
    EXPECT_EQ(info->GetiPhoneInfo(), 0);
    EXPECT_EQ(info->getUniqueDeviceID(), "");
    // The log covers the whole suite, but this udid is attached only here. The space before Pair
    // keeps a ValidatePair request from matching.
    for (const std::string& request : s_emu->requests()) {
        EXPECT_EQ(request.find(std::string(kUnpaired) + " Pair"), std::string::npos) << request;
        EXPECT_EQ(request.find(std::string(kUnpaired) + " GetValue"), std::string::npos) << request;
    }
    s_emu->detach(kUnpaired);
    // Wait for the detach to arrive: unsubscribing while libusbmuxd is midway
    // through reading a message cancels its thread with the message's buffer held.
    ASSERT_TRUE(testsupport::waitFor([&] {
        // The detach must be the latest event and belong to this device; an earlier attach does
        // not end the wait.
        return !m_events.empty() && m_events.back().state == DIS_CONNECT && m_events.back().device == unpaired;
    }, 30000));
}

}  // namespace
