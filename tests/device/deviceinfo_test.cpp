// The device properties cache and the connection sequence, on the fake layer.

#include "SingleiPhoneInfo.h"
#include "mobiledevice_fake.h"

#include <gtest/gtest.h>

namespace {

using plist::Value;

// Checks how ios_connect opens a session and how SingleiPhoneInfo reads, converts and caches a
// device's properties, with the fake layer supplying values and failures. A reading test prepares
// a device, passes it to setDevice, calls GetiPhoneInfo and then looks at the getters and at the
// fake's call log. GetiPhoneInfo gives 1 when it has read values, and 0 both when the cache
// already holds them and when the device could not be read. The fake is reset before a test, but
// the info object is a singleton that lives on, so a test has to set its own device before it
// reads. Standard output is captured around the calls because the code under test prints as it
// goes.
class DeviceInfo : public ::testing::Test {
protected:
    void SetUp() override { mdfake::reset(); }

    // A device with all seven values but the one named by omit.
    am_device* fullDevice(const std::string& udid, const std::string& omit = std::string())
    {
        am_device* d = mdfake::addDevice(udid);
        const std::pair<const char*, std::string> values[] = {
            {"DeviceClass", "iPhone"},         {"DeviceName", "Ann's iPhone"}, {"ProductType", "iPhone5,2"},
            {"ProductVersion", "7.1.2"},       {"SerialNumber", "F2LMX0ABCD"}, {"UniqueDeviceID", udid},
            {"PhoneNumber", "+44 7700 900123"},
        };
        // The comparison is by content, as omit is a std::string; with the default no key matches
        // and all seven values are set.
        for (const auto& v : values)
            if (omit != v.first)
                mdfake::setValue(d, v.first, Value::string(v.second));
        return d;
    }

    // The same object serves all the tests here, so what one test cached stays until setDevice is
    // called for the next device.
    SingleiPhoneInfo* info() { return SingleiPhoneInfo::getInstance(); }
};

TEST_F(DeviceInfo, ConnectSequenceOrderAndTexts)
{
    am_device* d = mdfake::addDevice("seq");
    // Drops whatever the setup logged, so that the exact comparison below sees the calls of
    // ios_connect alone.
    mdfake::clearCalls();
    testing::internal::CaptureStdout();
    EXPECT_TRUE(ios_connect(d));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out,
              "[RET]AMDeviceConnect() = 0\n[RET]AMDeviceIsPaired() = 1\n"
              "[RET]AMDeviceValidatePairing() = 0\n[RET]AMDeviceStartSession() = 0\n");
    // Seven calls but four printed lines: the first session attempt fails because the device is
    // not connected yet, and neither it nor the stop and disconnect that clear the way print
    // anything.
    const std::vector<std::string> expected = {"AMDeviceStartSession", "AMDeviceStopSession",
                                               "AMDeviceDisconnect",   "AMDeviceConnect",
                                               "AMDeviceIsPaired",     "AMDeviceValidatePairing",
                                               "AMDeviceStartSession"};
    EXPECT_EQ(mdfake::calls(), expected);

    // A session that opens at once is used as it is.
    mdfake::clearCalls();
    EXPECT_TRUE(ios_connect(d));
    EXPECT_EQ(mdfake::calls(), std::vector<std::string>{"AMDeviceStartSession"});
}

TEST_F(DeviceInfo, ConnectSequenceStopsAtTheFirstFailure)
{
    // The failing result differs by call: AMDeviceIsPaired answers yes or no, so 0 is its failure,
    // while for the other two 0 is success and an error code is needed.
    const struct {
        const char* failing;
        int result;
        const char* lastCall;
    } cases[] = {
        {"AMDeviceConnect", kAMDNotConnectedError, "AMDeviceConnect"},
        {"AMDeviceIsPaired", 0, "AMDeviceIsPaired"},
        {"AMDeviceValidatePairing", kAMDInvalidPairRecordError, "AMDeviceValidatePairing"},
    };
    for (const auto& c : cases) {
        // A fresh log for each case makes its last entry the step that failed; a later entry would
        // mean the sequence went on past the failure.
        mdfake::reset();
        am_device* d = mdfake::addDevice(std::string("fail-") + c.failing);
        mdfake::setResult(d, c.failing, c.result);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(ios_connect(d)) << c.failing;
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(mdfake::calls().back(), c.lastCall);
    }
}

TEST_F(DeviceInfo, ReadsTheSevenValuesOnce)
{
    am_device* d = fullDevice("udid-a");
    info()->setDevice(d);
    testing::internal::CaptureStdout();
    EXPECT_EQ(info()->GetiPhoneInfo(), 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("DeviceName: Ann's iPhone 49\n"), std::string::npos) << out;
    EXPECT_EQ(info()->getName(), "Ann's iPhone");
    EXPECT_EQ(info()->getDeviceType(), "iPhone 5");
    EXPECT_EQ(info()->getIOSVersion(), "7.1.2");
    EXPECT_EQ(info()->getSerial(), "F2LMX0ABCD");
    EXPECT_EQ(info()->getUniqueDeviceID(), "udid-a");
    EXPECT_EQ(info()->getPhoneNumber(), "+44 7700 900123");

    // The second call returns 0 without touching the device, so 0 alone does not tell a caller
    // that reading failed.
    mdfake::clearCalls();
    EXPECT_EQ(info()->GetiPhoneInfo(), 0);
    EXPECT_TRUE(mdfake::calls().empty()) << "cached: nothing read";
}

TEST_F(DeviceInfo, NextDeviceDropsAllSixValues)
{
    info()->setDevice(fullDevice("udid-first"));
    // One capture spans both reads and is ended once, further down; Google Test does not allow a
    // second capture while one is active.
    testing::internal::CaptureStdout();
    ASSERT_EQ(info()->GetiPhoneInfo(), 1);
    am_device* second = fullDevice("udid-second", "PhoneNumber");
    mdfake::setValue(second, "DeviceName", Value::string("Second"));
    mdfake::setValue(second, "UniqueDeviceID", Value::string(""));
    info()->setDevice(second);
    // The getters are already empty after setDevice, before the new device is read, so a stale
    // value cannot be taken for the new device's.
    EXPECT_EQ(info()->getPhoneNumber(), "");
    EXPECT_EQ(info()->getName(), "");
    EXPECT_EQ(info()->GetiPhoneInfo(), 1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(info()->getName(), "Second");
    EXPECT_EQ(info()->getPhoneNumber(), "") << "the first device's number is not kept";
    EXPECT_EQ(info()->getUniqueDeviceID(), "");
}

TEST_F(DeviceInfo, ValueTable)
{
    // DeviceName carries a value of each kind through the text conversion. 9007199254740993 is
    // 2^53 + 1, which a double cannot hold, so it comes out right only if integers stay integers.
    // 12.75 gives 12, cut and not rounded to 13. Data has no text form and leaves the name empty,
    // yet the read still returns 1 because the other values arrive.
    const struct {
        const char* name;
        Value value;
        bool missingOnce;
        const char* expected;  // as the device name
    } cases[] = {
        {"string", Value::string("Bob"), false, "Bob"},
        {"boolean true", Value::boolean(true), false, "True"},
        {"boolean false", Value::boolean(false), false, "False"},
        {"number", Value::integer(-42), false, "-42"},
        {"big number", Value::integer(9007199254740993LL), false, "9007199254740993"},
        {"real", Value::real(12.75), false, "12"},
        {"data", Value::data("raw"), false, ""},
        {"missing once", Value::string("Late"), true, "Late"},
    };
    for (const auto& c : cases) {
        mdfake::reset();
        am_device* d = fullDevice(std::string("table-") + c.name);
        // Here the first request finds no value and the second does, so the expected name appears
        // only if a missing value is asked for again.
        if (c.missingOnce)
            mdfake::setValueMissingOnce(d, "DeviceName", c.value);
        else
            mdfake::setValue(d, "DeviceName", c.value);
        info()->setDevice(d);
        testing::internal::CaptureStdout();
        EXPECT_EQ(info()->GetiPhoneInfo(), 1) << c.name;
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(info()->getName(), c.expected) << c.name;
    }
}

TEST_F(DeviceInfo, MissingValueIsAskedTwiceAndSkipped)
{
    am_device* d = fullDevice("udid-missing", "PhoneNumber");
    mdfake::setValue(d, "DeviceName", Value::string("Only name"));
    info()->setDevice(d);
    testing::internal::CaptureStdout();
    EXPECT_EQ(info()->GetiPhoneInfo(), 1);
    testing::internal::GetCapturedStdout();
    int asks = 0;
    // The comparison adds 1 for a match: the first request and one retry make 2, and the missing
    // number does not stop the other values from being kept.
    for (const std::string& call : mdfake::calls())
        asks += call == "AMDeviceCopyValue PhoneNumber";
    EXPECT_EQ(asks, 2);
    EXPECT_EQ(info()->getName(), "Only name");
    EXPECT_EQ(info()->getPhoneNumber(), "");
}

TEST_F(DeviceInfo, ProductTypeWithoutModelGivesTheDeviceClass)
{
    am_device* d = fullDevice("udid-new-model");
    // No model name is known for this product type, so getDeviceType falls back to the DeviceClass
    // value, which fullDevice set to iPhone.
    mdfake::setValue(d, "ProductType", Value::string("iPhone12,1"));
    info()->setDevice(d);
    testing::internal::CaptureStdout();
    EXPECT_EQ(info()->GetiPhoneInfo(), 1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(info()->getDeviceType(), "iPhone");
}

TEST_F(DeviceInfo, DeadConnectionStopsAtOnceAndIsNotCached)
{
    am_device* d = fullDevice("udid-dead");
    // ProductType is the third key asked for, so two values have already been read when the
    // connection breaks.
    mdfake::setValueBreaksConnection(d, "ProductType");
    info()->setDevice(d);
    testing::internal::CaptureStdout();
    EXPECT_EQ(info()->GetiPhoneInfo(), 0);
    testing::internal::GetCapturedStdout();
    std::vector<std::string> asked;
    for (const std::string& call : mdfake::calls())
        if (call.rfind("AMDeviceCopyValue ", 0) == 0)
            asked.push_back(call);
    const std::vector<std::string> expected = {"AMDeviceCopyValue DeviceClass", "AMDeviceCopyValue DeviceName",
                                               "AMDeviceCopyValue ProductType"};
    EXPECT_EQ(asked, expected) << "no retry after a transport error, no further keys";
    // DeviceName had been read before the break, but a partial result is discarded as a whole.
    EXPECT_EQ(info()->getName(), "");
}

TEST_F(DeviceInfo, UnpairedDeviceGivesEmptyValuesAndNoPairing)
{
    am_device* d = fullDevice("udid-unpaired");
    mdfake::setPaired(d, false);
    info()->setDevice(d);
    testing::internal::CaptureStdout();
    EXPECT_EQ(info()->GetiPhoneInfo(), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("[RET]AMDeviceConnect() = 0\n[RET]AMDeviceIsPaired() = 0\n"), std::string::npos) << out;
    // The connection sequence ends at the pairing answer, so neither a validation nor a read may
    // appear in the log.
    for (const std::string& call : mdfake::calls()) {
        EXPECT_EQ(call.find("CopyValue"), std::string::npos) << call;
        EXPECT_EQ(call.find("ValidatePairing"), std::string::npos) << call;
    }
    EXPECT_EQ(info()->getName(), "");
    EXPECT_EQ(info()->getUniqueDeviceID(), "");
    EXPECT_EQ(info()->getDeviceType(), "");
}

TEST_F(DeviceInfo, LongValueIsCutAtACharacterBoundary)
{
    am_device* d = fullDevice("udid-long");
    // 998 ASCII bytes and then a two-byte character: the cut at 999 would split it.
    const std::string name = std::string(998, 'a') + "\xC3\xA9" + "tail";
    // The name is 998 + 2 + 4 = 1004 bytes long, with the two-byte character at offsets 998 and
    // 999. Keeping 999 bytes would leave its first byte alone at the end, so the cut moves back to
    // 998.
    mdfake::setValue(d, "DeviceName", Value::string(name));
    info()->setDevice(d);
    testing::internal::CaptureStdout();
    EXPECT_EQ(info()->GetiPhoneInfo(), 1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(info()->getName(), std::string(998, 'a'));
}

TEST_F(DeviceInfo, ConnectedModelNameLookup)
{
    EXPECT_EQ(info()->covProductType("iPhone5,2"), "iPhone 5");
    // The lookup ignores letter case and the space, so this spelling finds the same entry.
    EXPECT_EQ(info()->covProductType("IPHONE 5,2"), "iPhone 5");
    // Without an entry the lookup itself gives an empty string; the fallback to the device class
    // belongs to getDeviceType.
    EXPECT_EQ(info()->covProductType("iPad1,1"), "");
    EXPECT_FALSE(info()->IsSupportDevice());
}

}  // namespace
