#pragma once

#include "idetectusb.h"

class DetectUsbFactor {
public:
    // A new detector for the kind (owned by the caller); only iOS devices
    // (kind 1) have one, every other kind gives null.
    static IDetectUsb* GetDetectUsb(tagUsbDeviceType kind);
};
