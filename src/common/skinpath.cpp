/*
 * Joins folder and name as they stand, adding no separator.
 */
#include "skinpath.h"

#include "izelutil.h"

QString skinPath(const QString& name)
{
    return QIZelUtil::getResourcePath() + name;
}
