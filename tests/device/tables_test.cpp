// The model-name tables and the Android vendor table.

#include "androidvendor.h"
#include "SingleiPhoneInfo.h"
#include "modelnames.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// One input with the answer each of the two lookups must give for it, so that a difference between
// them shows in a single row. "IPHONE5, 2" is such a case: the connected lookup ignores letter
// case and spaces and gives "iPhone 5", the backup lookup compares the text as written and gives
// its fallback.
struct ModelCase {
    const char* productType;
    const char* connected;  // the connected-device table ("" when none)
    // An input without a match is not empty here as in the field above: the backup lookup then
    // answers "Unable to identify the device!".
    const char* backup;     // GetiOStype
};

// Besides plain matches, the rows hold the places where the key sets part. "iPad1,1" is known to
// the backup lookup alone, "ipad1", "iPad2,4" and the iPad4 keys to the connected one alone, and
// "iPhone7,2" and the empty string to neither.
const ModelCase kModels[] = {
    {"iPhone5,2", "iPhone 5", "iPhone 5"},
    {"IPHONE5, 2", "iPhone 5", "Unable to identify the device!"},
    {" iPhone 5,2 ", "iPhone 5", "Unable to identify the device!"},
    {"iPad1,1", "", "iPad1"},
    {"ipad1", "iPad 1", "Unable to identify the device!"},
    {"iPad2,4", "iPad 2", "Unable to identify the device!"},
    {"iPad4,1", "iPad Air", "Unable to identify the device!"},
    {"iPad4,6", "iPad Mini2", "Unable to identify the device!"},
    {"iPhone3,1", "iPhone 4", "iPhone4"},
    {"iPhone4,1", "iPhone 4S", "iPhone4S"},
    {"iPad3,2", "iPad 3", "iPad 3(New iPad)"},
    {"iPad3,5", "iPad 4", "iPad4"},
    {"iPad2,6", "iPad Mini", "iPad mini"},
    {"iPad2,1", "iPad 2", "iPad2"},
    {"iPod_24", "iPod Classic", "Classic"},
    {"iPod_1.0", "iPod Nano 5G", "Nano 5G"},
    {"iPod_1,1", "iPod 1G/2G", "1G/2G"},
    {"iPod_11", "iPod 4G Photo/Color", "4G Photo/Color"},
    {"iPod_134", "iPod Shuffle 4G", "Shuffle 4G"},
    {"iPod5,1", "iPod touch 5G", "iPod touch 5G"},
    {"AppleTV2,1_4", "Apple TV 2G", "Apple TV 2G"},
    {"AppleTV3,2", "Apple TV 3,2", "Apple TV 3,2"},
    {"iPhone1,1_3", "iPhone 2G", "iPhone 2G"},
    {"iPhone6,2", "iPhone 5S", "iPhone 5S"},
    {"iPhone5,4", "iPhone 5C", "iPhone 5C"},
    {"iphone5,2", "iPhone 5", "Unable to identify the device!"},
    {"iPhone7,2", "", "Unable to identify the device!"},
    {"", "", "Unable to identify the device!"},
};

// Both lookups run on each row with EXPECT, not ASSERT, so one wrong row does not hide the rows
// after it.
TEST(ModelNames, BothTables)
{
    for (const ModelCase& c : kModels) {
        // The quotes in the failure text make the outer spaces of " iPhone 5,2 " and the empty
        // input visible.
        EXPECT_EQ(modelnames::connectedModelName(c.productType), c.connected) << '"' << c.productType << '"';
        EXPECT_EQ(GetiOStype(QString::fromUtf8(c.productType)).toStdString(), c.backup)
            << '"' << c.productType << '"';
    }
}

// An unknown product type gives an empty name, so a name that is not empty proves the key was
// found. Which name it is gets checked in EveryConnectedKeyGivesItsName.
TEST(ModelNames, EveryConnectedKeyHasAName)
{
    // Every key of each table, written as the table writes it.
    const char* const connectedKeys[] = {
        "iphone1,1_0", "iphone1,1_1", "iphone1,1_2", "iphone1,1_3", "iphone1,2", "iphone2,1", "iphone3,1",
        "iphone3,2", "iphone3,3", "iphone4,1", "iphone5,1", "iphone5,2", "iphone5,3", "iphone5,4", "iphone6,1",
        "iphone6,2", "ipad4,1", "ipad4,2", "ipad4,3", "ipad4,4", "ipad4,5", "ipad4,6", "ipad2,5", "ipad2,6",
        "ipad2,7", "ipad3,4", "ipad3,5", "ipad3,6", "ipad3,1", "ipad3,2", "ipad3,3", "ipad2,1", "ipad2,2",
        "ipad2,3", "ipad2,4", "ipad1", "ipod1,1", "ipod2,1", "ipod3,1", "ipod4,1", "ipod5,1", "appletv3,2",
        "appletv3,1", "appletv2,1_5", "appletv2,1_4", "ipod_1,1", "ipod_2", "ipod_10", "ipod_4", "ipod_5",
        "ipod_11", "ipod_25", "ipod_13", "ipod_20", "ipod_24", "ipod_33", "ipod_35", "ipod_3", "ipod_6",
        "ipod_7", "ipod_14", "ipod_17", "ipod_19", "ipod_29", "ipod_26", "ipod_31", "ipod_1.0", "ipod_1.1",
        "ipod_128", "ipod_129", "ipod_130", "ipod_131", "ipod_133", "ipod_132", "ipod_134",
    };
    // This counts the list above, not the table itself: a key lost while editing the list fails
    // here, where the loop would just skip it.
    EXPECT_EQ(sizeof connectedKeys / sizeof *connectedKeys, 75u);
    for (const char* key : connectedKeys)
        EXPECT_FALSE(modelnames::connectedModelName(key).empty()) << key;
}

// The tables row by row: a model name and every key that gives it.
struct ModelRow {
    const char* name;
    // The spelling is the one the lookup under test stores: lower case in kConnectedRows, mixed
    // case in kBackupRows, where case decides whether a key matches.
    std::vector<const char*> keys;
};

// The part after an underscore can change the name, so such keys need rows of their own:
// "iphone1,1_1" is "iPhone" while "iphone1,1_2" is "iPhone 2G", and "appletv2,1_5" differs from
// "appletv2,1_4" in the same way.
const ModelRow kConnectedRows[] = {
    {"iPhone", {"iphone1,1_0", "iphone1,1_1"}},
    {"iPhone 2G", {"iphone1,1_2", "iphone1,1_3"}},
    {"iPhone 3G", {"iphone1,2"}},
    {"iPhone 3GS", {"iphone2,1"}},
    {"iPhone 4", {"iphone3,1", "iphone3,2", "iphone3,3"}},
    {"iPhone 4S", {"iphone4,1"}},
    {"iPhone 5", {"iphone5,1", "iphone5,2"}},
    {"iPhone 5C", {"iphone5,3", "iphone5,4"}},
    {"iPhone 5S", {"iphone6,1", "iphone6,2"}},
    {"iPad Air", {"ipad4,1", "ipad4,2", "ipad4,3"}},
    {"iPad Mini2", {"ipad4,4", "ipad4,5", "ipad4,6"}},
    {"iPad Mini", {"ipad2,5", "ipad2,6", "ipad2,7"}},
    {"iPad 4", {"ipad3,4", "ipad3,5", "ipad3,6"}},
    {"iPad 3", {"ipad3,1", "ipad3,2", "ipad3,3"}},
    {"iPad 2", {"ipad2,1", "ipad2,2", "ipad2,3", "ipad2,4"}},
    {"iPad 1", {"ipad1"}},
    {"iPod touch 1G", {"ipod1,1"}},
    {"iPod touch 2G", {"ipod2,1"}},
    {"iPod touch 3G", {"ipod3,1"}},
    {"iPod touch 4G", {"ipod4,1"}},
    {"iPod touch 5G", {"ipod5,1"}},
    {"Apple TV 3,2", {"appletv3,2"}},
    {"Apple TV 3", {"appletv3,1"}},
    {"Apple TV 2", {"appletv2,1_5"}},
    {"Apple TV 2G", {"appletv2,1_4"}},
    {"iPod 1G/2G", {"ipod_1,1"}},
    {"iPod 3G", {"ipod_2"}},
    {"iPod 4G", {"ipod_10", "ipod_4"}},
    {"iPod 4G Photo/Color", {"ipod_5", "ipod_11"}},
    {"iPod 5.5G", {"ipod_25"}},
    {"iPod 5G", {"ipod_13", "ipod_20"}},
    {"iPod Classic", {"ipod_24"}},
    {"iPod Classic 2G", {"ipod_33"}},
    {"iPod Classic 3G", {"ipod_35"}},
    {"iPod Mini 1G", {"ipod_3", "ipod_6"}},
    {"iPod Mini 2G", {"ipod_7"}},
    {"iPod Nano 1G", {"ipod_14", "ipod_17"}},
    {"iPod Nano 2G", {"ipod_19", "ipod_29"}},
    {"iPod Nano 3G", {"ipod_26"}},
    {"iPod Nano 4G", {"ipod_31"}},
    {"iPod Nano 5G", {"ipod_1.0"}},
    {"iPod Nano 6G", {"ipod_1.1"}},
    {"iPod Shuffle 1G", {"ipod_128", "ipod_129"}},
    {"iPod Shuffle 2G", {"ipod_130", "ipod_131", "ipod_133"}},
    {"iPod Shuffle 3G", {"ipod_132"}},
    {"iPod Shuffle 4G", {"ipod_134"}},
};

// The names cannot be shared with kConnectedRows because the text differs even for the same
// device: "iPad3,5" gives "iPad4" here and "iPad 4" there, and "iPod_24" gives "Classic" here and
// "iPod Classic" there. Spaces in a name are part of the expected answer.
const ModelRow kBackupRows[] = {
    {"iPad1", {"iPad1,1"}},
    {"iPad2", {"iPad2,1", "iPad2,2", "iPad2,3"}},
    {"iPad 3(New iPad)", {"iPad3,1", "iPad3,2", "iPad3,3"}},
    {"iPad4", {"iPad3,4", "iPad3,5", "iPad3,6"}},
    {"iPad mini", {"iPad2,5", "iPad2,6", "iPad2,7"}},
    {"iPhone", {"iPhone1,1_0", "iPhone1,1_1"}},
    {"iPhone 2G", {"iPhone1,1_2", "iPhone1,1_3"}},
    {"iPhone 3G", {"iPhone1,2"}},
    {"iPhone 3GS", {"iPhone2,1"}},
    {"iPhone4", {"iPhone3,1", "iPhone3,2", "iPhone3,3"}},
    {"iPhone4S", {"iPhone4,1"}},
    {"iPhone 5", {"iPhone5,1", "iPhone5,2"}},
    {"iPhone 5C", {"iPhone5,3", "iPhone5,4"}},
    {"iPhone 5S", {"iPhone6,1", "iPhone6,2"}},
    {"iPod touch 1G", {"iPod1,1"}},
    {"iPod touch 2G", {"iPod2,1"}},
    {"iPod touch 3G", {"iPod3,1"}},
    {"iPod touch 4G", {"iPod4,1"}},
    {"iPod touch 5G", {"iPod5,1"}},
    {"Apple TV 3,2", {"AppleTV3,2"}},
    {"Apple TV 3", {"AppleTV3,1"}},
    {"Apple TV 2", {"AppleTV2,1_5"}},
    {"Apple TV 2G", {"AppleTV2,1_4"}},
    {"1G/2G", {"iPod_1,1"}},
    {"3G", {"iPod_2"}},
    {"4G", {"iPod_10", "iPod_4"}},
    {"4G Photo/Color", {"iPod_11", "iPod_5"}},
    {"5.5G", {"iPod_25"}},
    {"5G", {"iPod_13", "iPod_20"}},
    {"Classic", {"iPod_24"}},
    {"Classic 2G", {"iPod_33"}},
    {"Classic 3G", {"iPod_35"}},
    {"Mini 1G", {"iPod_3", "iPod_6"}},
    {"Mini 2G", {"iPod_7"}},
    {"Nano 1G", {"iPod_14", "iPod_17"}},
    {"Nano 2G", {"iPod_19", "iPod_29"}},
    {"Nano 3G", {"iPod_26"}},
    {"Nano 4G", {"iPod_31"}},
    {"Nano 5G", {"iPod_1.0"}},
    {"Nano 6G", {"iPod_1.1"}},
    {"Shuffle 1G", {"iPod_128", "iPod_129"}},
    {"Shuffle 2G", {"iPod_130", "iPod_131", "iPod_133"}},
    {"Shuffle 3G", {"iPod_132"}},
    {"Shuffle 4G", {"iPod_134"}},
};

// Adds up the keys over the half-open range from begin to end, and gives 0 when the two are equal.
// The number of rows would not do as a check, since a row holds from one to four keys: "iPad 2"
// alone adds four in the connected rows.
size_t keyCount(const ModelRow* begin, const ModelRow* end)
{
    size_t n = 0;
    for (const ModelRow* row = begin; row != end; ++row)
        n += row->keys.size();
    return n;
}

// Goes through covProductType, where the tests above call connectedModelName, and expects the
// exact name for each key.
TEST(ModelNames, EveryConnectedKeyGivesItsName)
{
    // ASSERT stops the test when a key was dropped from the rows or added to them, before the loop
    // can pass on an incomplete list.
    ASSERT_EQ(keyCount(std::begin(kConnectedRows), std::end(kConnectedRows)), 75u);
    SingleiPhoneInfo* info = SingleiPhoneInfo::getInstance();
    for (const ModelRow& row : kConnectedRows) {
        for (const char* key : row.keys) {
            EXPECT_EQ(info->covProductType(key), row.name) << key;
            // How a device writes it: the letters in any case, spaces anywhere.
            std::string written = std::string(" ") + key + " ";
            // Upper-cases in place. The keys are plain ASCII, so toupper gets values it is defined
            // for, and digits, commas, dots and underscores stay as they are: " iphone5,2 "
            // becomes " IPHONE5,2 ".
            std::transform(written.begin(), written.end(), written.begin(), ::toupper);
            EXPECT_EQ(info->covProductType(written), row.name) << '"' << written << '"';
        }
    }
}

TEST(ModelNames, GetiOStypeOnEveryKey)
{
    // The number follows from the 75 connected keys: take away the six iPad4 keys, "ipad2,4" and
    // "ipad1", then add "iPad1,1", which makes 68.
    ASSERT_EQ(keyCount(std::begin(kBackupRows), std::end(kBackupRows)), 68u);
    for (const ModelRow& row : kBackupRows) {
        for (const char* key : row.keys) {
            EXPECT_EQ(GetiOStype(QString::fromUtf8(key)).toStdString(), row.name) << key;
            // Letter case and spaces count in this table.
            const QString lower = QString::fromUtf8(key).toLower();
            // Guards the next check: a key that was lower case already would still match and fail
            // there for the wrong reason. "iPod_24" does change, to "ipod_24".
            ASSERT_NE(lower, QString::fromUtf8(key));
            EXPECT_EQ(GetiOStype(lower).toStdString(), "Unable to identify the device!") << key;
            EXPECT_EQ(GetiOStype(QString::fromUtf8(key) + " ").toStdString(), "Unable to identify the device!")
                << key;
        }
    }
}

// Vendor ids match with their letter case: "18d1" is found and "18D1" is not, while for Haier it
// is "201E" that is found and "201e" that is not. A caller has to pass the id in the spelling the
// table holds.
TEST(AndroidVendor, Lookups)
{
    CAndroidVendor vendors;
    const struct {
        const char* id;
        const char* maker;
    } cases[] = {
        {"18d1", "Google"}, {"18D1", ""}, {"201E", "Haier"}, {"201e", ""}, {"04e8", "Samsung"},
        {"0fce", "Sony Ericsson"}, {"19d2", "ZTE"}, {"0502", "Acer"}, {"", ""}, {"05ac", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vendors.getVendor(c.id), c.maker) << c.id;
        // The expected answer is derived from the maker: an empty maker starts with the
        // terminating zero, which gives false. The two calls must therefore agree, with an id
        // counting as Android exactly when it has a vendor name.
        EXPECT_EQ(vendors.isAndroid(c.id), *c.maker != '\0') << c.id;
    }
}

TEST(AndroidVendor, InitAgainKeepsThirtyFiveRows)
{
    // The Lookups test finds vendors without calling InitVendorMap, so a new object is already
    // filled. The two calls below fill it again and must lose none of the ids.
    CAndroidVendor vendors;
    vendors.InitVendorMap();
    vendors.InitVendorMap();
    const char* const ids[] = {"0502", "0b05", "413c", "0489", "04c5", "091e", "18d1", "201E", "109b",
                               "0bb4", "12d1", "24e3", "2116", "0482", "17ef", "1004", "22b8", "0e8d",
                               "0409", "2080", "0955", "2257", "10a9", "1d4d", "0471", "04da", "05c6",
                               "1f53", "04e8", "04dd", "054c", "0fce", "2340", "0930", "19d2"};
    // Each true adds 1, so the sum reaches 35, the length of the list, only when every id is
    // known.
    int known = 0;
    for (const char* id : ids)
        known += vendors.isAndroid(id);
    EXPECT_EQ(known, 35);
}

}  // namespace
