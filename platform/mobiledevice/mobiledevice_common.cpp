// Calls made of other calls, the same in the real layer and the fake.

#include "mobiledevice.h"

plist::Value* AMDeviceCopyValue(am_device* device, const char* domain, const char* key)
{
    plist::Value* value = nullptr;
    AMDeviceCopyValueWithError(device, domain, key, &value);
    return value;
}

void AMDeviceReleaseValue(plist::Value* value)
{
    delete value;
}
