#pragma once
// Text at the design's size. The design was drawn on 72 dpi screens, so a
// point size there is that many pixels here whatever this screen's dpi.
// install() makes that true for the whole program, forms included; the
// program's main and the GUI test mains call it right after the
// application object exists.

#include <QFont>
#include <QString>

class QApplication;

namespace textsize {

// The size of text that sets none of its own.
const int kDefaultSize = 13;

// Sets the application font, maps the designed families onto the fonts
// Debian ships, and from then on turns every widget font given in points
// into the same number of pixels as the widget is polished or its font
// changes.
void install(QApplication& app);

// Makes the designed families resolve to the installed fonts with their
// metrics; needs a QGuiApplication. install() calls it; so does anything
// that draws text without widgets (the picture tool).
void addDesignFonts();

// A font of the design: family, size in design points (= pixels), weight.
QFont font(const QString& family, int size, int weight = QFont::Normal);

// The same font with a point size turned into that many pixels; a font
// already in pixels comes back unchanged.
QFont toPixels(QFont font);

}  // namespace textsize
