#pragma once
// The program's pictures, drawn from a table at build time: panels with a
// soft shade, buttons that show their glyph or caption, message icons by
// kind, the scenes of the connecting, no-data and About pictures, the
// animations, and the answers of the questions page rendered as text.
//
// Button pictures hold four frames side by side (normal, hover, pressed,
// disabled). Every frame has its own face colour at stateProbe(), left of
// the glyph or caption, so that a button's state can be read back from that
// pixel; the glyph or caption stays readable on every frame.

#include <QColor>
#include <QPoint>
#include <QString>
#include <vector>

namespace pictures {

enum class Kind {
    Flat,        // a panel: the colour with a soft vertical shade and an outline
    Frames,      // a button of four frames with its glyph or caption
    Lines,       // an answer of the questions page, rendered as text
    Animation,   // an animated GIF
    Drawing,     // an icon or a scene drawn whole
};

// What a button, icon, scene or animation shows.
enum class Art {
    None,
    // button glyphs
    Play, Pause, Stop, Back, Forward, FullScreen, Restore, Volume, Mute,
    Close, Minimise, Maximise, Settings, Home, Expand, Reduce, Knob,
    Chats, Contacts, Tips, Export,
    // icons
    Information, Warning, Error, Success, Oops, AppIcon,
    AboutIcon, HomeIcon, HelpIcon, Speaker, MissingMedia, Person, Photo, Video,
    Grip, Badge, SortArrow, TitleName, Plain, BubbleTop, BubbleBottom,
    // scenes
    IdlePhone, NoData, About, Message, LockedMessage,
    // animations
    Connecting, Loading, VoiceIn, VoiceOut,
};

struct Picture {
    QString name;  // relative to the resource folder, e.g. "image/BG_10.png"
    int width;     // whole picture (four frames for Frames)
    int height;
    Kind kind;
    QColor colour;
    Art art = Art::None;
    QString caption;  // a button's caption, drawn under its glyph if it has one
    int tip = -1;     // Lines: which answer of the questions page
};

// Every picture the program loads.
const std::vector<Picture>& allPictures();

// Where a button's state shows: a pixel of the frame's face clear of the
// glyph and the caption, relative to the frame's top-left corner.
QPoint stateProbe(int frameWidth, int height);

// The face colour of frame n of a button (0 normal, 1 hover, 2 pressed,
// 3 disabled); every frame's differs from the others.
QColor frameColour(const Picture& picture, int frame);

// The width of the answer pictures: the questions page's row less its
// margins and the scroll bar.
const int kAnswerWidth = 900;

// Draws one picture; false when it cannot be written.
bool writePicture(const QString& resourceDir, const Picture& picture);

// The local help page, "Free Chatmend(Mac)-Zel/index.html".
bool writeHelpPage(const QString& resourceDir);

}  // namespace pictures
