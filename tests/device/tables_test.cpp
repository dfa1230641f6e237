// The model-name tables and the Android vendor table.

#include "androidvendor.h"
#include "modelnames.h"

#include <gtest/gtest.h>

namespace {

struct ModelCase {
    const char* productType;
    const char* connected;  // the connected-device table ("" when none)
    const char* backup;     // GetiOStype
};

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

TEST(ModelNames, BothTables)
{
    for (const ModelCase& c : kModels) {
        EXPECT_EQ(modelnames::connectedModelName(c.productType), c.connected) << '"' << c.productType << '"';
        EXPECT_EQ(GetiOStype(QString::fromUtf8(c.productType)).toStdString(), c.backup)
            << '"' << c.productType << '"';
    }
}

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
    EXPECT_EQ(sizeof connectedKeys / sizeof *connectedKeys, 75u);
    for (const char* key : connectedKeys)
        EXPECT_FALSE(modelnames::connectedModelName(key).empty()) << key;
}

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
        EXPECT_EQ(vendors.isAndroid(c.id), *c.maker != '\0') << c.id;
    }
}

TEST(AndroidVendor, InitAgainKeepsThirtyFiveRows)
{
    CAndroidVendor vendors;
    vendors.InitVendorMap();
    vendors.InitVendorMap();
    const char* const ids[] = {"0502", "0b05", "413c", "0489", "04c5", "091e", "18d1", "201E", "109b",
                               "0bb4", "12d1", "24e3", "2116", "0482", "17ef", "1004", "22b8", "0e8d",
                               "0409", "2080", "0955", "2257", "10a9", "1d4d", "0471", "04da", "05c6",
                               "1f53", "04e8", "04dd", "054c", "0fce", "2340", "0930", "19d2"};
    int known = 0;
    for (const char* id : ids)
        known += vendors.isAndroid(id);
    EXPECT_EQ(known, 35);
}

}  // namespace
