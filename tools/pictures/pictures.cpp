/*
 * Builds the table of all generated pictures and renders each entry into a file below the resource
 * folder. An entry carries its size, kind, base colour, art and caption; writePicture picks the
 * painter by kind, sending animations to the GIF writer and saving everything else as PNG. Button
 * pictures hold four state frames side by side, whose colours come from frameColour. The answer
 * pictures get their height by measuring text when the table is built, with the same helper that
 * later places the paragraphs, so both must use the same font and width. The help page is
 * separate, fixed text.
 */
#include "pictures.h"

#include "artwork.h"
#include "gifwriter.h"
#include "textsize.h"
#include "tipstexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

namespace pictures {

namespace {

const QColor kText(49, 49, 49);

// The answers' text: the design's Tahoma at 13, inside a margin.
const int kAnswerMargin = 12;
QFont answerFont() { return textsize::font("Tahoma", 13); }
const int kParagraphGap = 8;

// The last member is the tip index; -1 marks a picture that shows no answer text. Only answer()
// sets a real one.
Picture make(const char* name, int w, int h, Kind kind, QColor c, Art art = Art::None, const char* caption = "")
{
    return {name, w, h, kind, c, art, caption, -1};
}
Picture flat(const char* name, int w, int h, QColor c) { return make(name, w, h, Kind::Flat, c); }
// Takes the width of one frame, not of the picture: 22 gives a picture 88 wide, which drawFrames
// divides by four again.
Picture button(const char* name, int frameW, int h, QColor c, Art art, const char* caption = "")
{
    return make(name, frameW * 4, h, Kind::Frames, c, art, caption);
}
Picture captioned(const char* name, int frameW, int h, QColor c, const char* caption)
{
    return make(name, frameW * 4, h, Kind::Frames, c, Art::None, caption);
}
Picture drawing(const char* name, int w, int h, Art art, QColor c = QColor(242, 244, 247))
{
    return make(name, w, h, Kind::Drawing, c, art);
}
Picture anim(const char* name, int w, int h, QColor c, Art art = Art::None)
{
    return make(name, w, h, Kind::Animation, c, art);
}

// tip must be a valid index into kTips, as it is not checked. A blank line in the answer becomes
// an empty paragraph, which still gets its gap.
QStringList answerParagraphs(int tip)
{
    return QString::fromUtf8(tipstexts::kTips[tip].answer).split('\n');
}

// Height of the paragraph once wrapped between the margins. The 100000 is merely a height that no
// paragraph reaches, so just the width limits the layout. Both answerHeight and drawAnswer rely on
// this result; measuring differently in one of them would cut off the text or leave a blank strip.
int paragraphHeight(const QFontMetrics& metrics, const QString& text)
{
    const int width = kAnswerWidth - 2 * kAnswerMargin;
    return metrics.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, text).height();
}

// An answer picture is as tall as its text, rendered at the answers' width.
int answerHeight(int tip)
{
    // The table is built before the first writePicture call, so the fonts have to be added here
    // too; otherwise the height could be measured with a substitute font.
    textsize::addDesignFonts();
    const QFontMetrics metrics(answerFont());
    // Margins above and below, then the paragraphs with a gap before each but the first. Three
    // paragraphs of 16 pixels give 24 + 16 + 24 + 24 = 88.
    int h = 2 * kAnswerMargin;
    const QStringList paragraphs = answerParagraphs(tip);
    for (int i = 0; i < paragraphs.size(); ++i)
        h += paragraphHeight(metrics, paragraphs[i]) + (i ? kParagraphGap : 0);
    return h;
}

// Describes the picture for one tip. The height is final here, and the tip index lets drawAnswer
// fetch the same text again.
Picture answer(int tip)
{
    const char* path = tipstexts::kTips[tip].picture + 1;  // without the leading "/"
    return {path, kAnswerWidth, answerHeight(tip), Kind::Lines, Qt::white, Art::None, "", tip};
}

// Lists the fixed pictures first and then appends one answer picture per tip. It measures text on
// the way, so a QGuiApplication must exist before it runs.
std::vector<Picture> makeTable()
{
    const QColor blue(52, 120, 196), green(64, 160, 92), grey(200, 200, 200), light(242, 244, 247);
    const QColor titleBlue(60, 90, 130), dark(46, 46, 52), red(200, 72, 60), slate(120, 124, 134);
    // For button and captioned the first number is the width of one state frame; for flat, drawing
    // and anim it is that of the whole picture. The names are paths relative to the resource
    // folder, and writePicture creates the folders they mention.
    std::vector<Picture> table = {
        // message box, About box, title bar
        drawing("image/BG_10.png", 382, 200, Art::Message, light),
        drawing("image/FREE_bg.png", 510, 300, Art::LockedMessage, light),
        drawing("image/BG_about.png", 480, 430, Art::About, light),
        flat("image/title.png", 380, 28, titleBlue),
        drawing("image/Free_title_name.png", 160, 24, Art::TitleName),
        flat("image/LINE.png", 2, 22, QColor(120, 140, 170)),
        drawing("image/Oops.png", 48, 48, Art::Oops),
        drawing("image/NO.png", 48, 48, Art::Information),
        drawing("image/ICON.png", 64, 64, Art::AppIcon),
        captioned("image/btn_OK.png", 75, 23, blue, "OK"),
        button("image/button_HOME.png", 22, 22, titleBlue.lighter(130), Art::Home),
        button("image/button_close.png", 22, 22, red, Art::Close),
        button("image/button_BIG.png", 22, 22, titleBlue.lighter(130), Art::Maximise),
        button("image/button_min.png", 22, 22, titleBlue.lighter(130), Art::Minimise),
        button("image/button_main_menu.png", 22, 22, titleBlue.lighter(130), Art::Settings),
        drawing("image/BTN_max.png", 16, 16, Art::Grip),
        // result tables and scroll bars
        flat("image/header/header_bg.png", 100, 24, QColor(228, 230, 234)),
        flat("image/header/header_slip.png", 1, 24, QColor(160, 164, 172)),
        flat("image/header/header_select_bg.png", 100, 24, QColor(196, 206, 222)),
        drawing("image/header/order_flag_up.png", 9, 5, Art::SortArrow, QColor(90, 90, 90)),
        flat("image/1_3_1_13.png", 12, 100, QColor(214, 214, 214)),
        flat("image/11111111111.png", 12, 40, QColor(174, 176, 164)),
        flat("image/bar_scroll.png", 12, 40, QColor(174, 176, 164)),
        // main window
        flat("image/ICONS_BG.png", 800, 72, QColor(48, 72, 104)),
        flat("image/BG_btn1.png", 800, 59, QColor(232, 234, 238)),
        flat("image/1_0_17.png", 800, 32, QColor(240, 240, 240)),
        flat("image/BACKUP_BG.png", 308, 25, QColor(250, 250, 250)),
        button("image/btn_Chat.png", 110, 60, QColor(48, 72, 104).lighter(125), Art::Chats, "Chats"),
        button("image/btn_Contacts.png", 110, 60, QColor(48, 72, 104).lighter(125), Art::Contacts, "Contacts"),
        button("image/btn_Tips.png", 110, 60, QColor(48, 72, 104).lighter(125), Art::Tips, "Help"),
        button("image/Export_btn.png", 120, 30, green, Art::Export, "Export"),
        drawing("image/message_icon.png", 15, 14, Art::Information),
        drawing("image/icon_about.png", 16, 16, Art::AboutIcon),
        drawing("image/icon_home.png", 16, 16, Art::HomeIcon),
        drawing("image/icon_help.png", 16, 16, Art::HelpIcon),
        anim("image/loading_gray1.gif", 16, 16, QColor(180, 184, 192), Art::Loading),
        // connecting, no-data and questions pages
        anim("image/iphone_line.gif", 589, 292, blue, Art::Connecting),
        drawing("image/BG_1.png", 500, 300, Art::IdlePhone),
        flat("image/trake_slider.png", 380, 14, QColor(206, 210, 216)),
        flat("image/trake_slider2.png", 380, 14, green),
        drawing("image/none_date.png", 417, 132, Art::NoData, QColor(252, 244, 226)),
        drawing("image/S_bg.png", 26, 22, Art::Badge, blue),
        button("image/BTN_add.png", 24, 21, green, Art::Expand),
        button("image/BTN_reduce.png", 24, 21, QColor(196, 110, 60), Art::Reduce),
        // chat bubbles, media items, contact card
        drawing("image/flow/incoming_top.png", 240, 12, Art::BubbleTop, QColor(236, 236, 236)),
        drawing("image/flow/incoming_center.png", 240, 10, Art::Plain, QColor(236, 236, 236)),
        drawing("image/flow/incoming_bottom.png", 240, 12, Art::BubbleBottom, QColor(236, 236, 236)),
        drawing("image/flow/outgoing_top.png", 240, 12, Art::BubbleTop, QColor(214, 238, 200)),
        drawing("image/flow/outgoing_center.png", 240, 10, Art::Plain, QColor(214, 238, 200)),
        drawing("image/flow/outgoing_bottom.png", 240, 12, Art::BubbleBottom, QColor(214, 238, 200)),
        drawing("image/Shape_icon.png", 34, 33, Art::MissingMedia),
        drawing("image/PHOTO.png", 132, 80, Art::Photo),
        drawing("image/video.png", 132, 80, Art::Video),
        drawing("image/icon_say.png", 24, 24, Art::Speaker),
        button("image/video_play.png", 32, 32, QColor(240, 240, 240), Art::Play),
        button("image/flow_play.png", 18, 18, green, Art::Play),
        button("image/btn_stop.png", 18, 18, QColor(196, 110, 60), Art::Stop),
        anim("image/left.gif", 30, 18, QColor(236, 236, 236), Art::VoiceIn),
        anim("image/voice.gif", 30, 18, QColor(214, 238, 200), Art::VoiceOut),
        drawing("image/Message_PHOTO.png", 96, 96, Art::Person, QColor(214, 220, 228)),
        // video player window
        flat("image/video/foot.png", 621, 60, QColor(30, 30, 34)),
        flat("image/video/line1.png", 621, 6, QColor(90, 90, 96)),
        flat("image/video/line2.png", 621, 6, blue),
        button("image/video/video_play.png", 41, 21, dark, Art::Play),
        button("image/video/video_pause.png", 41, 21, dark, Art::Pause),
        button("image/video_btn_Previous.png", 41, 21, dark, Art::Back),
        button("image/video_btn_next.png", 41, 21, dark, Art::Forward),
        button("image/video_play_mute_btn.png", 31, 21, dark, Art::Mute),
        button("image/video_play_mute_on_btn.png", 31, 21, dark, Art::Volume),
        button("image/video_play_btn_Full_Screen1.png", 31, 23, dark, Art::FullScreen),
        button("image/video_play_btn_normal.png", 31, 23, dark, Art::Restore),
        flat("image/video_play_mute_line.png", 50, 4, QColor(90, 90, 96)),
        flat("image/video_play_mute_line1.png", 50, 4, blue),
        button("image/video_play_mute_on_btn1.png", 12, 12, QColor(240, 240, 240), Art::Knob),
        // the skinned message dialog of the widget kit
        flat("pic/message_top.png", 400, 30, titleBlue),
        flat("pic/message_bottom.png", 400, 50, QColor(232, 234, 238)),
        flat("pic/message_line_left.png", 2, 10, titleBlue),
        flat("pic/message_line_right.png", 2, 10, titleBlue),
        drawing("pic/msg_title_icon.png", 16, 16, Art::AppIcon),
        drawing("pic/warning.png", 32, 32, Art::Warning),
        drawing("pic/Success.png", 32, 32, Art::Success),
        drawing("pic/error.png", 32, 32, Art::Error),
        captioned("pic/button_ok.png", 75, 23, blue, "OK"),
        captioned("pic/button_cancel.png", 75, 23, slate, "Cancel"),
        captioned("pic/button_yes.png", 75, 23, green, "Yes"),
        captioned("pic/button_no.png", 75, 23, QColor(196, 110, 60), "No"),
        captioned("pic/button_Restart.png", 90, 23, green, "Restart now"),
        captioned("pic/button_Restart_later.png", 90, 23, slate, "Restart later"),
        button("pic/button_close.png", 16, 16, red, Art::Close),
    };
    // Running over kTipCount keeps the pictures in step with the tips: a new tip gets its picture
    // without a new row above.
    for (int tip = 0; tip < tipstexts::kTipCount; ++tip)
        table.push_back(answer(tip));
    return table;
}

// Perceived brightness from 0 to 255 in whole numbers; the weights add up to 1000. The colour (52,
// 120, 196) gives 108332 / 1000 = 108.
int luminance(const QColor& c) { return (c.red() * 299 + c.green() * 587 + c.blue() * 114) / 1000; }

// Ink that reads on a face: white on dark faces, near black on light ones.
QColor inkOn(const QColor& face)
{
    // A face of brightness 108 gets white ink, one of (240, 240, 240) the dark ink.
    return luminance(face) > 165 ? QColor(48, 50, 56) : QColor(255, 255, 255);
}

// A nearly neutral grey that keeps half of the brightness differences. The result runs from 100 to
// 227, so g + 3 stays within a colour channel. Brightness 108 gives (154, 154, 157).
QColor disabledFace(const QColor& c)
{
    const int g = luminance(c) / 2 + 100;
    return QColor(g, g, g + 3);
}

// Paints a soft vertical gradient with a darker one-pixel border. The opaque fill covers the whole
// image, which matters because a new QImage starts with undefined pixels.
void drawPanel(QImage& img, const QColor& c)
{
    QPainter p(&img);
    QLinearGradient shade(0, 0, 0, img.height());
    shade.setColorAt(0, c.lighter(104));
    shade.setColorAt(1, c.darker(104));
    p.fillRect(img.rect(), shade);
    // A picture one or two pixels wide or high, such as a separator line, would consist of nothing
    // but border, so it keeps the plain gradient.
    if (img.width() < 3 || img.height() < 3)
        return;
    p.setPen(c.darker(130));
    // A one-pixel pen draws the right and bottom edges at x + width and y + height, hence the - 1
    // that keeps them inside the image.
    p.drawRect(0, 0, img.width() - 1, img.height() - 1);
}

// A caption's font: the design's bold Arial, shrunk until it fits the face.
QFont captionFont(const QString& text, int maxPixels, int width)
{
    // Tries sizes from maxPixels down to 8 and takes the first that fits. If none does, the size 8
    // font is returned although the caption is then wider than asked, so callers get a usable font
    // but no promise about the width.
    for (int px = maxPixels; px > 7; --px) {
        const QFont f = textsize::font("Arial", px, QFont::Bold);
        if (QFontMetrics(f).horizontalAdvance(text) <= width)
            return f;
    }
    return textsize::font("Arial", 8, QFont::Bold);
}

// Draws one state of a button into its own rectangle: the face first, then glyph, caption or both
// on top. State 2 is pressed, 3 is disabled, and the colour for each comes from frameColour. The
// layout has three cases: a glyph alone, a glyph above its caption on tall buttons, and a single
// row on low ones.
void drawFrame(QPainter& p, const Picture& picture, const QRect& frame, int state)
{
    const QColor face = frameColour(picture, state);
    // Disabled ink is a darker or lighter tone of the face itself, which gives less contrast than
    // inkOn. A disabled face of brightness 154 gets darker ink, one of 123 gets lighter ink.
    const QColor ink = state == 3 ? (luminance(face) > 128 ? face.darker(210) : face.lighter(190)) : inkOn(face);
    // The half-pixel inset puts the one-pixel outline on pixel centres, so it stays crisp under
    // antialiasing and does not spill into the neighbouring frame.
    const QRectF r = QRectF(frame).adjusted(0.5, 0.5, -0.5, -0.5);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient shade(r.topLeft(), r.bottomLeft());
    shade.setColorAt(0, face.lighter(112));
    shade.setColorAt(0.5, face);
    shade.setColorAt(1, face.darker(108));
    // The pressed state gets a stronger outline than the others.
    p.setPen(QPen(face.darker(state == 2 ? 150 : 130), 1));
    p.setBrush(shade);
    if (picture.art == Art::Knob) {
        p.drawEllipse(r);
    } else {
        // Corners grow with the shorter side but stop at 6: a 22 pixel frame gets 21 * 0.22 = 4.6,
        // while a 110 by 60 one reaches the limit.
        const qreal radius = qMin(6.0, qMin(r.width(), r.height()) * 0.22);
        p.drawRoundedRect(r, radius, radius);
    }
    // Drops the outline pen, gradient brush and antialiasing again, so that they don't carry over
    // to the glyph, the caption or the next frame.
    p.restore();
    // A pressed face sinks by a pixel.
    const QRectF area = QRectF(frame).translated(0, state == 2 ? 1 : 0);
    const bool hasGlyph = picture.art != Art::None;
    if (picture.caption.isEmpty()) {
        // The glyph sits in a centred square of 62 percent of the shorter side, except for the
        // knob, whose glyph takes all of it.
        const qreal side = qMin(area.width(), area.height()) * (picture.art == Art::Knob ? 1.0 : 0.62);
        drawGlyph(p, picture.art, QRectF(area.center() - QPointF(side / 2, side / 2), QSizeF(side, side)), ink);
        return;
    }
    // Clear of the state probe at the left edge.
    const int room = frame.width() - 2 * (stateProbe(frame.width(), frame.height()).x() + 4);
    p.setPen(ink);
    if (hasGlyph && frame.height() >= 48) {
        // Tall buttons: the glyph above its caption.
        const QRectF top(area.left(), area.top(), area.width(), area.height() * 0.62);
        // For a height of 60 the upper part is 37.2 high and the glyph 26 pixels square; the 3
        // added below moves it down towards its caption.
        const qreal side = top.height() * 0.7;
        drawGlyph(p, picture.art, QRectF(top.center().x() - side / 2, top.center().y() - side / 2 + 3, side, side), ink);
        p.setFont(captionFont(picture.caption, 13, room));
        p.drawText(QRectF(area.left(), top.bottom(), area.width(), area.bottom() - top.bottom()), Qt::AlignCenter,
                   picture.caption);
        return;
    }
    // Without a glyph both values are 0, so the same formulas centre a caption on its own.
    const qreal side = hasGlyph ? area.height() * 0.5 : 0;
    const qreal gap = hasGlyph ? 6 : 0;
    // The glyph and its gap come off the room left for text. At 120 by 30 the room is 106, the
    // glyph 15 and the gap 6, which leaves 85 pixels. The font is capped at 60 percent of the
    // frame height, so it also fits low frames.
    const QFont font = captionFont(picture.caption, qMin(13, int(frame.height() * 0.6)), room - int(side + gap));
    p.setFont(font);
    // Low buttons: the glyph left of its caption, the pair centred.
    const qreal textWidth = QFontMetrics(font).horizontalAdvance(picture.caption);
    const qreal left = area.center().x() - (side + gap + textWidth) / 2;
    if (hasGlyph)
        drawGlyph(p, picture.art, QRectF(left, area.center().y() - side / 2, side, side), ink);
    // The two extra pixels give slack in case the drawn text comes out slightly wider than
    // measured.
    p.drawText(QRectF(left + side + gap, area.top(), textWidth + 2, area.height()), Qt::AlignLeft | Qt::AlignVCenter,
               picture.caption);
}

// Draws the states 0 to 3 from left to right; a picture 300 wide has its frames at 0, 75, 150 and
// 225. Clearing to transparent first removes the undefined pixels of the new image and keeps the
// area outside the rounded corners see-through.
void drawFrames(QImage& img, const Picture& picture)
{
    img.fill(Qt::transparent);
    QPainter p(&img);
    const int fw = picture.width / 4;
    for (int f = 0; f < 4; ++f)
        drawFrame(p, picture, QRect(f * fw, 0, fw, picture.height), f);
}

// Needs a picture made by answer(), because it looks up the text by picture.tip and trusts that
// the height was measured for that text.
void drawAnswer(QImage& img, const Picture& picture)
{
    img.fill(picture.colour);
    QPainter p(&img);
    // A thin rule at the left ties the answer to its row.
    p.fillRect(QRect(0, kAnswerMargin, 3, img.height() - 2 * kAnswerMargin), QColor(52, 120, 196));
    p.setFont(answerFont());
    p.setPen(kText);
    // Taken from the painter after its font is set, so the measured line breaks are those of the
    // text drawn below.
    const QFontMetrics metrics(p.font());
    int y = kAnswerMargin;
    for (const QString& paragraph : answerParagraphs(picture.tip)) {
        const int h = paragraphHeight(metrics, paragraph);
        p.drawText(QRect(kAnswerMargin, y, kAnswerWidth - 2 * kAnswerMargin, h), Qt::TextWordWrap, paragraph);
        // Steps down exactly as answerHeight adds up. The gap after the last paragraph only moves
        // y and draws nothing.
        y += h + kParagraphGap;
    }
}

bool writeAnimation(const QString& path, const Picture& picture)
{
    return writeGif(path, animationFrames(picture.art, picture.width, picture.height, picture.colour));
}

}  // namespace

// The table is built on the first call and then kept, so the returned reference stays valid and
// the text is measured once. That first call must come after the QGuiApplication is created.
const std::vector<Picture>& allPictures()
{
    static const std::vector<Picture> table = makeTable();
    return table;
}

// A point near the left edge at mid height, where drawFrame's gradient passes through the plain
// state colour. A 75 by 23 frame gives (3, 11); frames narrower than 6 use their middle. drawFrame
// keeps captions 4 pixels clear of it on both sides, leaving 75 - 2 * 7 = 61 pixels for the text,
// so moving the point also changes caption sizes.
QPoint stateProbe(int frameWidth, int height)
{
    return QPoint(qMin(3, frameWidth / 2), height / 2);
}

// Base colour of one state frame: 0 is the picture's own colour, 1 lighter, 2 darker, and any
// other number the disabled grey. drawFrame paints with these values, so a change here alters the
// buttons themselves.
QColor frameColour(const Picture& picture, int frame)
{
    switch (frame) {
    case 0: return picture.colour;
    // Light faces get a smaller step because 125 percent would run past white: 240 becomes 254 at
    // 106 percent.
    case 1: return picture.colour.lighter(luminance(picture.colour) > 200 ? 106 : 125);
    case 2: return picture.colour.darker(150);
    default: return disabledFace(picture.colour);
    }
}

// Returns false when the folder cannot be made, the frames are rejected or the file cannot be
// saved; the caller reports it and goes on with the next picture.
bool writePicture(const QString& resourceDir, const Picture& picture)
{
    textsize::addDesignFonts();
    const QString path = resourceDir + "/" + picture.name;
    // Names contain subfolders such as image/flow, and saving does not create them. mkpath also
    // succeeds when the folder already exists.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // Animations leave early, since they consist of several images and are not saved through the
    // single QImage below.
    if (picture.kind == Kind::Animation)
        return writeAnimation(path, picture);
    QImage img(picture.width, picture.height, QImage::Format_ARGB32);
    switch (picture.kind) {
    case Kind::Frames: drawFrames(img, picture); break;
    case Kind::Lines: drawAnswer(img, picture); break;
    case Kind::Drawing: drawDrawing(img, picture.art, picture.colour); break;
    // Flat pictures end up here, as would any kind without a case of its own.
    default: drawPanel(img, picture.colour); break;
    }
    // Each drawing function above that opens a painter here keeps it local, so it has finished
    // with the image before this line saves it.
    return img.save(path, "PNG");
}

// Writes the fixed help text as index.html in its own folder, replacing an earlier copy. It needs
// no fonts and does not touch the picture table, so it can run before or after the pictures.
bool writeHelpPage(const QString& resourceDir)
{
    const QString folder = resourceDir + "/Free Chatmend(Mac)-Zel";
    if (!QDir().mkpath(folder))
        return false;
    QFile file(folder + "/index.html");
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    const QByteArray page =
        "<!DOCTYPE html>\n"
        "<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>Help</title>\n"
        "<style>body{font-family:sans-serif;max-width:40em;margin:2em auto;color:#313131}"
        "h2{font-size:1.1em;margin-top:1.5em}</style>\n</head>\n<body>\n"
        "<h1>Help</h1>\n"
        "<h2>Recovering from a device</h2>\n"
        "<p>Connect the device with its USB cable and unlock it. The program backs it up first, "
        "then lists the chats and contacts it found. Records that were deleted are shown in red.</p>\n"
        "<h2>Recovering from a backup on this computer</h2>\n"
        "<p>Pick a backup in the list at the top right. Password-protected backups cannot be read; "
        "remove the password in the program that made the backup first.</p>\n"
        "<h2>Exporting</h2>\n"
        "<p>Tick the records you want and press Export. Choose a spreadsheet (.xls), XML, plain "
        "text or vCard (.vcf) file. The photos, voice messages and videos of exported chats are "
        "copied into a folder beside the file.</p>\n"
        "</body>\n</html>\n";
    return file.write(page) == page.size();
}

}  // namespace pictures
