#pragma once
// The resource pictures the bubbles and media items draw, each read from its
// file once and then shared: thousands of bubbles paint the same few pictures.

#include <QImage>
#include <QString>

// The picture at the resource folder + name ("/image/…"); a null image when
// the file cannot be read (tried again on the next call).
QImage flowPicture(const QString& name);
