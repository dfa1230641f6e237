// Device detection on the fake device layer.

#include "connectcallback.h"
#include "detectUsb/detectios.h"
#include "detectUsb/detectusbfactor.h"
#include "mobiledevice_fake.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// Raises attach and detach on the fake device layer and checks what reaches the listeners above
// it: Qt slots connected to ConnectCallback, and IDetectUsbCallback observers registered with
// CDetectIOS. Notifications are not delivered inside the raising call, so a test raises an event,
// waits until the recorder or counter reaches the expected number, and often settles again to
// catch a surplus one. The fake's state is shared by the whole process and is reset before a
// fixture test. The last test uses no device and checks virtual dispatch through IDetectUsb.
struct Event {
    tagDeviceState state;
    void* device;
    bool onGuiThread;
};

class Recorder : public QObject {
public:
    explicit Recorder(ConnectCallback* cb)
    {
        // With this as the context object, Qt runs the lambda on the thread the recorder lives on
        // and drops the connection when the recorder is destroyed.
        connect(cb, &ConnectCallback::emitDeviceStateChange, this, [this](tagDeviceState s, void* d) {
            events.push_back({s, d, QThread::currentThread() == qApp->thread()});
        });
    }
    std::vector<Event> events;
};

class CountingObserver : public IDetectUsbCallback {
public:
    void OnInsertDevice() override { ++inserted; }
    void OnRemovedDevice() override { ++removed; }
    void OnInstallDriveBegin() override {}
    void OnInstallDriveEnd() override {}
    int inserted = 0;
    int removed = 0;
};

class Detection : public ::testing::Test {
protected:
    void SetUp() override { mdfake::reset(); }
    // Lets queued notifications run.
    void settle() { QCoreApplication::processEvents(QEventLoop::AllEvents, 50); QCoreApplication::processEvents(); }
};

TEST_F(Detection, AttachThenDetachFromTheEventLoop)
{
    am_device* dev = mdfake::addDevice("udid-usb");
    ConnectCallback cb;
    Recorder rec(&cb);
    mdfake::attach(dev);
    // attach() has already returned here, so an empty list shows that the signal is deferred and
    // not emitted from within the notification.
    EXPECT_TRUE(rec.events.empty()) << "delivered inside the raising call";
    ASSERT_TRUE(testsupport::waitFor([&] { return rec.events.size() == 1; }));
    mdfake::detach(dev);
    ASSERT_TRUE(testsupport::waitFor([&] { return rec.events.size() == 2; }));
    // The wait ends at the second event; settling before the recount lets a duplicate turn up and
    // break the size check.
    settle();
    ASSERT_EQ(rec.events.size(), 2u);
    EXPECT_EQ(rec.events[0].state, CONNECT);
    EXPECT_EQ(rec.events[1].state, DIS_CONNECT);
    EXPECT_EQ(rec.events[0].device, static_cast<void*>(dev));
    EXPECT_EQ(rec.events[1].device, static_cast<void*>(dev));
    EXPECT_TRUE(rec.events[0].onGuiThread);
    EXPECT_TRUE(rec.events[1].onGuiThread);
}

TEST_F(Detection, EventsRaisedOnAnotherThreadArriveOnTheGuiThread)
{
    am_device* dev = mdfake::addDevice("udid-thread");
    ConnectCallback cb;
    Recorder rec(&cb);
    // The join ends the raising thread before the wait starts, so delivery cannot depend on that
    // thread still running.
    std::thread([dev] { mdfake::attach(dev); }).join();
    ASSERT_TRUE(testsupport::waitFor([&] { return rec.events.size() == 1; }));
    EXPECT_TRUE(rec.events[0].onGuiThread);
    EXPECT_EQ(rec.events[0].device, static_cast<void*>(dev));
}

TEST_F(Detection, WifiDeviceGivesNothing)
{
    am_device* usb = mdfake::addDevice("udid-usb");
    am_device* wifi = mdfake::addDevice("udid-wifi", kAMDInterfaceWiFi);
    CDetectIOS detector;
    CountingObserver observer;
    detector.AddObserver(&observer);
    mdfake::attach(usb);
    // The USB handle must be in place before the Wi-Fi events, or the GetDevice check below would
    // have nothing to preserve.
    ASSERT_TRUE(testsupport::waitFor([&] { return observer.inserted == 1; }));
    mdfake::attach(wifi);
    mdfake::detach(wifi);
    settle();
    EXPECT_EQ(observer.inserted, 1);
    EXPECT_EQ(observer.removed, 0);
    EXPECT_EQ(detector.GetDevice(), reinterpret_cast<long>(usb)) << "a Wi-Fi event leaves the handle alone";
}

TEST_F(Detection, ObserverAddedTwiceHearsOnce)
{
    am_device* dev = mdfake::addDevice("udid-twice");
    CDetectIOS detector;
    CountingObserver a, b;
    detector.AddObserver(&a);
    detector.AddObserver(&a);
    detector.AddObserver(&b);
    mdfake::attach(dev);
    // b marks that the event went out; if a were stored twice, its count would be 2 after
    // settling.
    ASSERT_TRUE(testsupport::waitFor([&] { return b.inserted == 1; }));
    settle();
    EXPECT_EQ(a.inserted, 1);
    // One removal has to undo both additions: b hears the detach while a stays at 0.
    detector.RemoveObserver(&a);
    mdfake::detach(dev);
    ASSERT_TRUE(testsupport::waitFor([&] { return b.removed == 1; }));
    settle();
    EXPECT_EQ(a.removed, 0);
}

TEST_F(Detection, FactoryMakesOnlyTheIosDetector)
{
    for (int kind : {0, 2, 3, 4})
        EXPECT_EQ(DetectUsbFactor::GetDetectUsb(static_cast<tagUsbDeviceType>(kind)), nullptr) << kind;
    IDetectUsb* ios = DetectUsbFactor::GetDetectUsb(USB_DEVICE_IOS);
    ASSERT_NE(ios, nullptr);
    EXPECT_NE(dynamic_cast<CDetectIOS*>(ios), nullptr);
    EXPECT_EQ(ios->GetDevice(), 0);
    delete ios;
}

TEST_F(Detection, FailedRecoveryRegistrationSubscribesNothing)
{
    am_device* dev = mdfake::addDevice("udid-norestore");
    // Must precede the detector, whose constructor does the registration and prints the failure
    // caught below.
    mdfake::setRestoreRegistrationResult(-1);
    testing::internal::CaptureStdout();
    CDetectIOS detector;
    EXPECT_NE(testing::internal::GetCapturedStdout().find("register estore fun fail "), std::string::npos);
    EXPECT_EQ(detector.IOSListener(), -1);
    CountingObserver observer;
    detector.AddObserver(&observer);
    mdfake::attach(dev);
    settle();
    EXPECT_EQ(observer.inserted, 0);
    for (const std::string& call : mdfake::calls())
        EXPECT_NE(call, "AMDeviceNotificationSubscribe");
}

TEST_F(Detection, NothingAfterTheObserverIsGone)
{
    am_device* dev = mdfake::addDevice("udid-gone");
    int events = 0;
    {
        ConnectCallback cb;
        QObject::connect(&cb, &ConnectCallback::emitDeviceStateChange, [&events] { ++events; });
        mdfake::attach(dev);  // pending when the observer goes
    }
    // The observer was destroyed with one event pending, and this raises another; neither may
    // reach the lambda.
    mdfake::detach(dev);
    settle();
    EXPECT_EQ(events, 0);
    const std::vector<std::string> calls = mdfake::calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "AMDeviceNotificationUnsubscribe"), calls.end());
}

TEST_F(Detection, DeviceAttachedBeforeStartIsSeen)
{
    am_device* dev = mdfake::addDevice("udid-early");
    mdfake::attach(dev);  // plugged in before detection starts
    ConnectCallback cb;
    Recorder rec(&cb);
    ASSERT_TRUE(testsupport::waitFor([&] { return rec.events.size() == 1; }));
    EXPECT_EQ(rec.events[0].state, CONNECT);
}

}  // namespace

// A detector may watch its observers: the three list operations reach a
// derived detector through the base.
TEST(DetectorInterface, ObserverOperationsAreVirtual)
{
    // The overrides ignore their argument, which is why null will do. Were an operation not
    // virtual in the base, the call through the reference would miss this struct and its word
    // would be absent from calls.
    struct Watching : IDetectUsb {
        long GetDevice() { return 0; }
        void AddObserver(IDetectUsbCallback*) { calls += "add "; }
        void RemoveObserver(IDetectUsbCallback*) { calls += "remove "; }
        void ClearObserver() { calls += "clear"; }
        std::string calls;
    } watching;
    IDetectUsb& detector = watching;
    detector.AddObserver(nullptr);
    detector.RemoveObserver(nullptr);
    detector.ClearObserver();
    EXPECT_EQ(watching.calls, "add remove clear");
}
