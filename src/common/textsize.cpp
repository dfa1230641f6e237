#include "textsize.h"

#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QWidget>

namespace textsize {

namespace {

// Families the design names, and the installed fonts with the same metrics
// (fonts-wine, fonts-liberation2, fonts-wqy-zenhei).
struct Substitute {
    const char* family;
    const char* installed;  // null: the family is installed itself
};
const Substitute kSubstitutes[] = {
    {"Tahoma", nullptr},
    {"Arial", "Liberation Sans"},
    {"Helvetica", "Liberation Sans"},
    {"Liberation Sans", nullptr},
    {"宋体", "WenQuanYi Zen Hei"},
    {"SimSun", "WenQuanYi Zen Hei"},
};
// Emoji in chats come in colour: this font is tried for them before the
// monochrome ones that fontconfig would find first.
const char* const kEmojiFont = "Noto Color Emoji";

// Debian's fonts-wine keeps Tahoma out of the fontconfig folders.
const char* const kPrivateFonts[] = {
    "/usr/share/wine/fonts/tahoma.ttf",
    "/usr/share/wine/fonts/tahomabd.ttf",
};

class PixelFonts : public QObject {
public:
    explicit PixelFonts(QObject* parent) : QObject(parent) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if ((type == QEvent::Polish || type == QEvent::FontChange) && watched->isWidgetType()) {
            QWidget* widget = static_cast<QWidget*>(watched);
            // Setting the font again sends another FontChange, which then
            // finds pixels and stops here.
            if (widget->font().pixelSize() <= 0)
                widget->setFont(toPixels(widget->font()));
        }
        return false;
    }
};

}  // namespace

QFont toPixels(QFont font)
{
    if (font.pixelSize() > 0)
        return font;
    const qreal points = font.pointSizeF();
    font.setPixelSize(points > 0 ? qMax(1, qRound(points)) : kDefaultSize);
    return font;
}

QFont font(const QString& family, int size, int weight)
{
    QFont f(family);
    f.setPixelSize(size);
    f.setWeight(weight);
    return f;
}

void addDesignFonts()
{
    static bool added = false;
    if (added)
        return;
    added = true;
    for (const char* file : kPrivateFonts)
        QFontDatabase::addApplicationFont(file);
    for (const Substitute& s : kSubstitutes) {
        QStringList fonts;
        if (s.installed)
            fonts << s.installed;
        fonts << kEmojiFont;
        QFont::insertSubstitutions(QString::fromUtf8(s.family), fonts);
    }
}

void install(QApplication& app)
{
    addDesignFonts();
    QFont base = app.font();
    base.setFamily("Arial");
    base.setPixelSize(kDefaultSize);
    QApplication::setFont(base);
    static PixelFonts* filter = nullptr;
    if (!filter) {
        filter = new PixelFonts(&app);
        app.installEventFilter(filter);
    }
}

}  // namespace textsize
