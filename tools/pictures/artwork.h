#pragma once
// The drawings the picture table names: button glyphs as painter paths,
// icons, scenes and animation frames.

#include "gifwriter.h"
#include "pictures.h"

#include <QImage>
#include <QRectF>
#include <vector>

class QPainter;

namespace pictures {

// Fills path-drawn glyph art into box with ink; false for art that is no glyph.
bool drawGlyph(QPainter& painter, Art art, const QRectF& box, const QColor& ink);

// Draws an icon or a scene over the whole (transparent) image.
void drawDrawing(QImage& image, Art art, const QColor& colour);

// The frames of an animation, each with its delay; frames use few flat
// colours so that all of them fit one GIF palette.
std::vector<GifFrame> animationFrames(Art art, int width, int height, const QColor& colour);

}  // namespace pictures
