/*
 * Picks the detector class by device kind; construction already subscribes it.
 */
#include "detectusbfactor.h"

#include "detectios.h"

IDetectUsb* DetectUsbFactor::GetDetectUsb(tagUsbDeviceType kind)
{
    if (kind == USB_DEVICE_IOS)
        return new CDetectIOS;
    return nullptr;
}
