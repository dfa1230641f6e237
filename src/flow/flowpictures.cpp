#include "flowpictures.h"

#include "skinpath.h"

#include <QHash>

QImage flowPicture(const QString& name)
{
    // GUI thread only, like every widget that paints these.
    static QHash<QString, QImage> cache;
    auto it = cache.constFind(name);
    if (it != cache.constEnd())
        return *it;
    const QImage image(skinPath(name));
    if (!image.isNull())
        cache.insert(name, image);
    return image;
}
