// IRecoverBase::Save and Unsave: the export side of the recoverer base.
#include "recoverbase.h"

bool IRecoverBase::Save(const char* path, void*)
{
    if (!path || !*path)
        return false;
    Unsave();
    return false;
}

void IRecoverBase::Unsave()
{
    if (serial) {
        serial->Release();
        serial = nullptr;
    }
}
