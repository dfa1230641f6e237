/*
 * Keeps the observers as plain pointers in order of registration. They are not owned, so an
 * observer must be removed before it is destroyed.
 */
#include "idetectusb.h"

#include <algorithm>

void IDetectUsb::AddObserver(IDetectUsbCallback* observer)
{
    if (std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
}

void IDetectUsb::RemoveObserver(IDetectUsbCallback* observer)
{
    const auto it = std::find(m_observers.begin(), m_observers.end(), observer);
    if (it != m_observers.end())
        m_observers.erase(it);
}

void IDetectUsb::ClearObserver()
{
    m_observers.clear();
}
