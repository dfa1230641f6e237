#pragma once
// The program's pictures, drawn from a table: sizes that fit the windows that
// show them, flat colours, no words. Button pictures hold four frames side by
// side (normal, hover, pressed, disabled), each a flat colour of its own, so
// that a button's state can be read back from one of its pixels.

#include <QColor>
#include <QString>
#include <vector>

namespace pictures {

enum class Kind {
    Flat,        // one flat colour with a darker one-pixel outline
    Frames,      // four frames side by side, each a flat colour
    Lines,       // a light page with grey bars standing for lines of text
    Animation,   // an animated GIF of four frames, one flat colour each
};

struct Picture {
    QString name;  // relative to the resource folder, e.g. "image/BG_10.png"
    int width;     // whole picture (four frames for Frames)
    int height;
    Kind kind;
    QColor colour;
};

// Every picture the program loads.
const std::vector<Picture>& allPictures();

// The four flat colours of a four-frame picture or animation; frame n of
// every such picture differs from its other frames.
QColor frameColour(const Picture& picture, int frame);

// Draws one picture; false when it cannot be written.
bool writePicture(const QString& resourceDir, const Picture& picture);

// The local help page, "Free Chatmend(Mac)-Zel/index.html".
bool writeHelpPage(const QString& resourceDir);

}  // namespace pictures
