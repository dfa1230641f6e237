/*
 * Looks up the maker of an Android device by its USB vendor identifier. The constructor fills one
 * map from a fixed table, and both queries read that map, so an identifier counts as Android
 * exactly when the table names a maker for it.
 */
#include "androidvendor.h"

CAndroidVendor::CAndroidVendor()
{
    InitVendorMap();
}

void CAndroidVendor::InitVendorMap()
{
    static const char* const rows[][2] = {
        {"0502", "Acer"}, {"0b05", "ASUS"}, {"413c", "Dell"}, {"0489", "Foxconn"},
        {"04c5", "Fujitsu(Toshiba)"}, {"091e", "Garmin-Asus"}, {"18d1", "Google"},
        {"201E", "Haier"}, {"109b", "Hisense"}, {"0bb4", "HTC"}, {"12d1", "Huawei"},
        {"24e3", "K-Touch"}, {"2116", "KT Tech"}, {"0482", "Kyocera"}, {"17ef", "Lenovo"},
        {"1004", "LG"}, {"22b8", "Motorola"}, {"0e8d", "MTK"}, {"0409", "NEC"},
        {"2080", "Nook"}, {"0955", "Nvidia"}, {"2257", "OTGV"}, {"10a9", "Pantech"},
        {"1d4d", "Pegatron"}, {"0471", "Philips"}, {"04da", "PMC-Sierra"},
        {"05c6", "Qualcomm"}, {"1f53", "SK Telesys"}, {"04e8", "Samsung"},
        {"04dd", "Sharp"}, {"054c", "Sony"}, {"0fce", "Sony Ericsson"},
        {"2340", "Teleepoch"}, {"0930", "Toshiba"}, {"19d2", "ZTE"},
    };
    // Emptying first lets this public method run again without leaving old rows behind.
    m_vendors.clear();
    for (const auto& row : rows)
        m_vendors[row[0]] = row[1];
}

bool CAndroidVendor::isAndroid(std::string vendorId)
{
    return !getVendor(vendorId).empty();
}

std::string CAndroidVendor::getVendor(std::string vendorId)
{
    // The comparison is case-sensitive: "18d1" is found, "18D1" gives the empty string.
    const auto it = m_vendors.find(vendorId);
    return it == m_vendors.end() ? std::string() : it->second;
}
