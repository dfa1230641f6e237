#pragma once
// Product type ("iPhone5,2") to model name ("iPhone 5"). Two tables that
// grew apart: one names the connected device, the other the device recorded
// in a backup's Info.plist. Their keys, spellings and coverage differ on
// purpose; both are kept as they are.

#include <QString>
#include <string>

// The display model name of a backup's product type, compared exactly
// (letter case matters); "Unable to identify the device!" for any other text.
QString GetiOStype(QString productType);

namespace modelnames {

// The model name of the connected device's product type: the text is
// lower-cased (A to Z only) and every space removed before the lookup;
// empty when the table has no row for it.
std::string connectedModelName(const std::string& productType);

// The text GetiOStype gives for an unknown product type.
inline const char* unknownModel() { return "Unable to identify the device!"; }

}  // namespace modelnames
