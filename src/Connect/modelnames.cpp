/*
 * Translates product types into model names through two separate tables. Connected devices use a
 * map with lower-case keys, built on first use and searched with a normalised key; backups use a
 * constant array scanned in order with the text unchanged. Both match whole keys, never prefixes,
 * so a new model needs its own key in each table that should know it. For example, "iPad2,4" is
 * "iPad 2" for a connected device but unknown for a backup.
 */
#include "modelnames.h"

#include <algorithm>
#include <map>

namespace {

// One model name with all the product types that share it. The pointers refer to string literals,
// which live as long as the program.
struct ModelRow {
    const char* name;
    std::initializer_list<const char*> keys;
};

// Keys of the connected-device table are lower-case.
const std::map<std::string, std::string>& connectedTable()
{
    // The lambda runs once, on the first call, and the language makes that initialisation safe
    // between threads. Later calls return the same map, which is never changed.
    static const std::map<std::string, std::string> table = [] {
        const ModelRow rows[] = {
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
        // Turns each row into one entry per key, so "iphone5,1" and "iphone5,2" both lead to
        // "iPhone 5". The map copies the strings, so the local rows may go afterwards. If a key
        // were listed twice, emplace would keep the first row's name.
        std::map<std::string, std::string> m;
        for (const ModelRow& row : rows)
            for (const char* key : row.keys)
                m.emplace(key, row.name);
        return m;
    }();
    return table;
}

// Compared in this order, case-sensitively; the first equal key wins.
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

}  // namespace

// Walks every key of every row until one equals the UTF-8 text. "iPhone5,2" gives "iPhone 5",
// while "iphone5,2" matches nothing and falls through to the fixed text, so callers never get an
// empty name.
QString GetiOStype(QString productType)
{
    const QByteArray type = productType.toUtf8();
    for (const ModelRow& row : kBackupRows)
        for (const char* key : row.keys)
            if (type == key)
                return QString::fromUtf8(row.name);
    return QString::fromUtf8(modelnames::unknownModel());
}

namespace modelnames {

std::string connectedModelName(const std::string& productType)
{
    // Builds the lookup key: "iPhone 5,2" becomes "iphone5,2" and finds "iPhone 5". New keys in
    // the connected table must therefore be lower-case and free of spaces, or they can never
    // match.
    std::string key;
    key.reserve(productType.size());
    for (char c : productType) {
        if (c == ' ')
            continue;
        // Plain character arithmetic keeps the result independent of the locale: 'P' is 15 places
        // after 'A' and becomes 'p'. Digits, commas, underscores and non-ASCII bytes pass
        // unchanged.
        key += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    }
    const auto& table = connectedTable();
    const auto it = table.find(key);
    // An unknown type gives an empty string here, not the text GetiOStype uses, so callers test
    // for emptiness.
    return it == table.end() ? std::string() : it->second;
}

}  // namespace modelnames
