#pragma once
// USB vendor identifier (four hexadecimal digits, compared exactly) to the
// maker of an Android device.

#include <map>
#include <string>

class CAndroidVendor {
public:
    CAndroidVendor();

    void InitVendorMap();
    bool isAndroid(std::string vendorId);
    std::string getVendor(std::string vendorId);

private:
    std::map<std::string, std::string> m_vendors;
};
