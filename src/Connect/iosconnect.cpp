/*
 * Opens a device session, reusing the existing connection when possible and stopping at the first
 * step that fails.
 */
#include "iosconnect.h"

#include "mobiledevice.h"

#include <cstdio>

bool ios_connect(am_device* device)
{
    if (!device)
        return false;
    if (AMDeviceStartSession(device) == 0)
        return true;
    // Whatever is left of the old session and connection is dropped before connecting again.
    AMDeviceStopSession(device);
    AMDeviceDisconnect(device);
    int rc = AMDeviceConnect(device);
    std::printf("[RET]AMDeviceConnect() = %d\n", rc);
    if (rc != 0)
        return false;
    rc = AMDeviceIsPaired(device);
    std::printf("[RET]AMDeviceIsPaired() = %d\n", rc);
    // Unlike the other calls, zero here means no: the device is not paired.
    if (rc == 0)
        return false;
    rc = AMDeviceValidatePairing(device);
    std::printf("[RET]AMDeviceValidatePairing() = %d\n", rc);
    if (rc != 0)
        return false;
    rc = AMDeviceStartSession(device);
    std::printf("[RET]AMDeviceStartSession() = %d\n", rc);
    std::fflush(stdout);
    return rc == 0;
}
