#include "pictures.h"

#include "gifwriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

namespace pictures {

namespace {

Picture flat(const char* name, int w, int h, QColor c) { return {name, w, h, Kind::Flat, c}; }
Picture frames(const char* name, int frameW, int h, QColor c) { return {name, frameW * 4, h, Kind::Frames, c}; }
Picture lines(const char* name, int w, int h) { return {name, w, h, Kind::Lines, QColor(250, 250, 246)}; }
Picture anim(const char* name, int w, int h, QColor c) { return {name, w, h, Kind::Animation, c}; }

std::vector<Picture> makeTable()
{
    const QColor blue(52, 120, 196), green(70, 160, 90), grey(200, 200, 200), light(242, 244, 247);
    return {
        // message box, About box, title bar
        flat("image/BG_10.png", 382, 200, light),
        flat("image/FREE_bg.png", 510, 300, light),
        flat("image/BG_about.png", 480, 430, light),
        flat("image/title.png", 380, 28, QColor(60, 90, 130)),
        flat("image/Free_title_name.png", 160, 24, QColor(80, 110, 150)),
        flat("image/LINE.png", 2, 22, QColor(120, 140, 170)),
        flat("image/Oops.png", 48, 48, QColor(210, 70, 60)),
        flat("image/NO.png", 48, 48, QColor(230, 160, 40)),
        flat("image/ICON.png", 64, 64, blue),
        frames("image/btn_OK.png", 75, 23, blue),
        frames("image/button_HOME.png", 22, 22, blue),
        frames("image/button_close.png", 22, 22, blue),
        frames("image/button_BIG.png", 22, 22, blue),
        frames("image/button_min.png", 22, 22, blue),
        frames("image/button_main_menu.png", 22, 22, blue),
        flat("image/BTN_max.png", 16, 16, grey),
        // result tables and scroll bars
        flat("image/header/header_bg.png", 100, 24, QColor(228, 230, 234)),
        flat("image/header/header_slip.png", 1, 24, QColor(160, 164, 172)),
        flat("image/header/header_select_bg.png", 100, 24, QColor(196, 206, 222)),
        flat("image/header/order_flag_up.png", 9, 5, QColor(90, 90, 90)),
        flat("image/1_3_1_13.png", 12, 100, QColor(214, 214, 214)),
        flat("image/11111111111.png", 12, 40, QColor(174, 176, 164)),
        flat("image/bar_scroll.png", 12, 40, QColor(174, 176, 164)),
        // main window
        flat("image/ICONS_BG.png", 800, 72, QColor(48, 72, 104)),
        flat("image/BG_btn1.png", 800, 59, QColor(232, 234, 238)),
        flat("image/1_0_17.png", 800, 32, QColor(240, 240, 240)),
        flat("image/BACKUP_BG.png", 308, 25, QColor(250, 250, 250)),
        frames("image/btn_Chat.png", 110, 60, blue),
        frames("image/btn_Contacts.png", 110, 60, blue),
        frames("image/btn_Tips.png", 110, 60, blue),
        frames("image/Export_btn.png", 120, 36, green),
        flat("image/message_icon.png", 15, 14, blue),
        flat("image/icon_about.png", 16, 16, blue),
        flat("image/icon_home.png", 16, 16, green),
        flat("image/icon_help.png", 16, 16, QColor(230, 160, 40)),
        anim("image/loading_gray1.gif", 16, 16, grey),
        // connecting, no-data and questions pages
        anim("image/iphone_line.gif", 589, 292, light),
        flat("image/BG_1.png", 500, 300, light),
        flat("image/trake_slider.png", 380, 14, QColor(206, 210, 216)),
        flat("image/trake_slider2.png", 380, 14, green),
        flat("image/none_date.png", 417, 132, QColor(252, 244, 226)),
        flat("image/S_bg.png", 26, 22, blue),
        frames("image/BTN_add.png", 24, 21, green),
        frames("image/BTN_reduce.png", 24, 21, QColor(196, 110, 60)),
        lines("image/11_11.png", 760, 120),
        lines("image/22_22.png", 760, 140),
        lines("image/33_33.png", 760, 160),
        lines("image/44_44.png", 760, 180),
        lines("image/55_55.png", 760, 100),
        lines("image/66_66.png", 760, 120),
        lines("image/77_77.png", 760, 140),
        lines("image/88_88.png", 760, 160),
        lines("image/99_99.png", 760, 180),
        lines("image/10_10.png", 760, 200),
        lines("image/101_101.png", 760, 220),
        // chat bubbles, media items, contact card
        flat("image/flow/incoming_top.png", 240, 12, QColor(236, 236, 236)),
        flat("image/flow/incoming_center.png", 240, 10, QColor(236, 236, 236)),
        flat("image/flow/incoming_bottom.png", 240, 12, QColor(236, 236, 236)),
        flat("image/flow/outgoing_top.png", 240, 12, QColor(214, 238, 200)),
        flat("image/flow/outgoing_center.png", 240, 10, QColor(214, 238, 200)),
        flat("image/flow/outgoing_bottom.png", 240, 12, QColor(214, 238, 200)),
        flat("image/Shape_icon.png", 34, 33, QColor(210, 70, 60)),
        flat("image/PHOTO.png", 132, 80, QColor(190, 200, 210)),
        flat("image/video.png", 132, 80, QColor(70, 70, 80)),
        flat("image/icon_say.png", 24, 24, blue),
        frames("image/video_play.png", 32, 32, QColor(240, 240, 240)),
        frames("image/flow_play.png", 18, 18, green),
        frames("image/btn_stop.png", 18, 18, QColor(196, 110, 60)),
        anim("image/left.gif", 30, 18, QColor(236, 236, 236)),
        anim("image/voice.gif", 30, 18, QColor(214, 238, 200)),
        flat("image/Message_PHOTO.png", 96, 96, QColor(200, 206, 214)),
        // video player window
        flat("image/video/foot.png", 621, 60, QColor(30, 30, 34)),
        flat("image/video/line1.png", 621, 6, QColor(90, 90, 96)),
        flat("image/video/line2.png", 621, 6, blue),
        frames("image/video/video_play.png", 41, 21, blue),
        frames("image/video/video_pause.png", 41, 21, blue),
        frames("image/video_btn_Previous.png", 41, 21, blue),
        frames("image/video_btn_next.png", 41, 21, blue),
        frames("image/video_play_mute_btn.png", 31, 21, blue),
        frames("image/video_play_mute_on_btn.png", 31, 21, blue),
        frames("image/video_play_btn_Full_Screen1.png", 31, 23, blue),
        frames("image/video_play_btn_normal.png", 31, 23, blue),
        flat("image/video_play_mute_line.png", 81, 4, QColor(90, 90, 96)),
        flat("image/video_play_mute_line1.png", 81, 4, blue),
        frames("image/video_play_mute_on_btn1.png", 12, 12, QColor(240, 240, 240)),
        // the skinned message dialog of the widget kit
        flat("pic/message_top.png", 400, 30, QColor(60, 90, 130)),
        flat("pic/message_bottom.png", 400, 50, QColor(232, 234, 238)),
        flat("pic/message_line_left.png", 2, 10, QColor(60, 90, 130)),
        flat("pic/message_line_right.png", 2, 10, QColor(60, 90, 130)),
        flat("pic/msg_title_icon.png", 16, 16, blue),
        flat("pic/warning.png", 32, 32, QColor(230, 160, 40)),
        flat("pic/Success.png", 32, 32, green),
        flat("pic/error.png", 32, 32, QColor(210, 70, 60)),
        frames("pic/button_ok.png", 75, 23, blue),
        frames("pic/button_cancel.png", 75, 23, QColor(120, 120, 130)),
        frames("pic/button_yes.png", 75, 23, green),
        frames("pic/button_no.png", 75, 23, QColor(196, 110, 60)),
        frames("pic/button_Restart.png", 90, 23, green),
        frames("pic/button_Restart_later.png", 90, 23, QColor(120, 120, 130)),
        frames("pic/button_close.png", 16, 16, QColor(210, 70, 60)),
    };
}

void drawFlat(QImage& img, const QColor& c)
{
    img.fill(c);
    if (img.width() < 3 || img.height() < 3)
        return;
    QPainter p(&img);
    p.setPen(c.darker(130));
    p.drawRect(0, 0, img.width() - 1, img.height() - 1);
}

void drawLines(QImage& img, const QColor& c)
{
    img.fill(c);
    QPainter p(&img);
    const QColor bar(196, 198, 204);
    int row = 0;
    for (int y = 10; y + 8 <= img.height() - 6; y += 20, ++row) {
        const int w = img.width() - 40 - (row * 97) % 240;
        p.fillRect(10, y, w, 8, bar);
    }
}

bool saveImage(const QString& path, const QImage& img)
{
    return img.save(path, "PNG");
}

}  // namespace

const std::vector<Picture>& allPictures()
{
    static const std::vector<Picture> table = makeTable();
    return table;
}

QColor frameColour(const Picture& picture, int frame)
{
    switch (frame) {
    case 0: return picture.colour;
    case 1: return picture.colour.lighter(140);
    case 2: return picture.colour.darker(160);
    default: return QColor(168, 168, 168);
    }
}

bool writePicture(const QString& resourceDir, const Picture& picture)
{
    const QString path = resourceDir + "/" + picture.name;
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    if (picture.kind == Kind::Animation) {
        std::vector<GifFrame> gif;
        for (int f = 0; f < 4; ++f) {
            QImage img(picture.width, picture.height, QImage::Format_RGB32);
            img.fill(frameColour(picture, f));
            gif.push_back({img, 120});
        }
        return writeGif(path, gif);
    }
    QImage img(picture.width, picture.height, QImage::Format_ARGB32);
    if (picture.kind == Kind::Frames) {
        const int fw = picture.width / 4;
        for (int f = 0; f < 4; ++f)
            for (int y = 0; y < picture.height; ++y)
                for (int x = 0; x < fw; ++x)
                    img.setPixelColor(f * fw + x, y, frameColour(picture, f));
    } else if (picture.kind == Kind::Lines) {
        drawLines(img, picture.colour);
    } else {
        drawFlat(img, picture.colour);
    }
    return saveImage(path, img);
}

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
