// One chat bubble offscreen: media kinds, hashed names, geometry, the missing
// mark, check signals and the media item made at the first paint.
#include "flowtest.h"
#include "guitest.h"
#include "mediafake.h"
#include "mediawidget.h"
#include "qflowwidget.h"
#include "sha1.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QSignalSpy>

namespace {

// A bubble filled in the column's order.
std::unique_ptr<QFlowWidget> bubble(const char* type, const char* text, bool incoming,
                                    const char* date = "2024-01-05 10:22:13")
{
    // The geometry the tests read is the one left by the third call, the only one of the three
    // that passes true, so the order matters here.
    auto b = std::make_unique<QFlowWidget>();
    b->SetText(type, text, false);
    b->SetDateTime(date, false);
    b->SetIncoming(incoming, true);
    return b;
}

// Expected heights are measured with the same 13 pixel font and 132 pixel width as the date box,
// not written as numbers, since font metrics differ between machines. The rectangle's height of 0
// sets no limit: boundingRect returns the box the wrapped text needs.
int dateHeight(const char* date = "2024-01-05 10:22:13")
{
    QFont font;
    font.setPixelSize(13);
    return QFontMetrics(font).boundingRect(QRect(0, 0, 132, 0), Qt::TextWordWrap, date).height();
}

// Accepts a slash followed by 40 lowercase hex digits, the length of a SHA-1 written in hex (20
// bytes, two digits each), hence the size of 41.
bool isHashedName(const std::string& text)
{
    if (text.size() != 41 || text[0] != '/')
        return false;
    // The casts keep a char with a negative value out of the ctype functions, where it would be
    // undefined behaviour. Uppercase digits are refused because file names are compared with their
    // case.
    for (size_t i = 1; i < text.size(); ++i)
        if (!std::isxdigit(static_cast<unsigned char>(text[i])) || std::isupper(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

}  // namespace

TEST(Bubble, MediaKindFromTheTypeTextsFirstCharacter)
{
    // "10" counts as kind 1 because nothing after the first character matters, while an empty or
    // null type gives 0. "4" keeps its number although it is no media kind.
    const struct { const char* type; int kind; } cases[] = {
        {"1", 1}, {"2", 2}, {"3", 3}, {"10", 1}, {"", 0}, {"0", 0}, {"4", 4}, {nullptr, 0},
    };
    for (const auto& c : cases) {
        QFlowWidget b;
        b.SetText(c.type, "Media/a.jpg", false);
        EXPECT_EQ(b.mediaType(), c.kind) << (c.type ? c.type : "null");
        // Kinds 1 to 3 swap the path for its hashed name; with kind 0 or 4 the text has to come
        // back unchanged.
        const bool media = c.kind >= 1 && c.kind <= 3;
        EXPECT_EQ(isHashedName(b.GetText()), media) << (c.type ? c.type : "null");
        if (!media) {
            EXPECT_EQ(b.GetText(), "Media/a.jpg");
        }
    }
}

TEST(Bubble, HashedNameOfTheAttachment)
{
    QFlowWidget b;
    b.SetText("1", "Media/447700/a/b/photo.jpg", false);
    // The first check ties the bubble to the shared helper. The second spells out the whole string
    // being hashed, domain and relative path joined by "-Library/", so a change inside the helper
    // cannot pass by altering both sides alike.
    EXPECT_EQ(b.GetText(), "/" + backupnames::attachmentName("Media/447700/a/b/photo.jpg"));
    EXPECT_EQ(b.GetText(), "/" + backupnames::hashedName(
                                     "AppDomain-net.whatsapp.WhatsApp-Library/Media/447700/a/b/photo.jpg"));
    EXPECT_EQ(b.suffix(), ".jpg");
}

TEST(Bubble, LeadingSlashAndDoubledSlashesNameTheSameFile)
{
    QFlowWidget plain, slashed, doubled;
    plain.SetText("1", "Media/a.jpg", false);
    slashed.SetText("1", "/Media/a.jpg", false);
    doubled.SetText("1", "Media//a.jpg", false);
    EXPECT_EQ(slashed.GetText(), plain.GetText());
    EXPECT_EQ(doubled.GetText(), plain.GetText());
    // One pass: "///" leaves "//", another file.
    QFlowWidget tripled;
    tripled.SetText("1", "Media///a.jpg", false);
    EXPECT_NE(tripled.GetText(), plain.GetText());
}

TEST(Bubble, SuffixComesFromTheSharedRule)
{
    // A dot counts only in the last path component, so "dir.d/noext" and "a.j/../../x" have no
    // suffix. In "a.tar gz" the part after the dot holds a space and is refused as a whole.
    const struct { const char* path; const char* suffix; } cases[] = {
        {"Media/a.jpg", ".jpg"}, {"Media/voice.opus", ".opus"}, {"Media/noext", ""},
        {"Media/dir.d/noext", ""}, {"Media/a.j/../../x", ""}, {"Media/a.tar gz", ""},
    };
    for (const auto& c : cases) {
        QFlowWidget b;
        b.SetText("1", c.path, false);
        EXPECT_EQ(b.suffix(), QString(c.suffix)) << c.path;
    }
}

TEST(Bubble, ReceivedAndSentPlacement)
{
    // A received bubble starts 10 pixels from the left, and its content 22 further in, at 32.
    auto in = bubble("", "hello", true);
    EXPECT_EQ(in->width(), 341);
    EXPECT_EQ(in->bubbleRect().left(), 10);
    EXPECT_EQ(in->bubbleRect().width(), QFlowWidget::kBubbleWidth);
    EXPECT_EQ(in->contentRect().left(), 32);
    EXPECT_EQ(in->contentRect().width(), 132);
    EXPECT_EQ(in->dateRect().left(), 32);
    EXPECT_EQ(in->dateRect().top(), 11);

    auto out = bubble("", "hello", false);
    // QRect::right() is the last column inside the rectangle, so 340 means flush with the right
    // edge of the 341 wide widget. The insets are mirrored, 20 on the left and 22 on the right,
    // which leaves kBubbleWidth - 42 for the content.
    EXPECT_EQ(out->bubbleRect().right(), 340);
    EXPECT_EQ(out->bubbleRect().left(), 341 - QFlowWidget::kBubbleWidth);
    EXPECT_EQ(out->contentRect().left(), out->bubbleRect().left() + 20);
    EXPECT_EQ(out->contentRect().right(), out->bubbleRect().right() - 22);
}

TEST(Bubble, HeightsOfTheKinds)
{
    // The backup folder and its files must exist before the bubbles are made, because a bubble's
    // height depends on whether its attachment is found.
    flowtest::Backup backup;
    backup.put("Media/found.jpg");
    backup.put("Media/found.mp4");
    backup.put("Media/found.opus");
    const int dH = dateHeight();
    // A found photo or video takes an 80 pixel content box and a missing one 28, so the same
    // bubble is 52 pixels lower without its file. Voice takes 28 in both cases. The other 36 are
    // the space around date and content.
    EXPECT_EQ(bubble("1", "Media/found.jpg", true)->height(), dH + 80 + 36);
    EXPECT_EQ(bubble("2", "Media/found.mp4", false)->height(), dH + 80 + 36);
    EXPECT_EQ(bubble("1", "Media/missing.jpg", true)->height(), dH + 28 + 36);
    EXPECT_EQ(bubble("2", "Media/missing.mp4", true)->height(), dH + 28 + 36);
    EXPECT_EQ(bubble("3", "Media/found.opus", true)->height(), dH + 28 + 36);
    EXPECT_EQ(bubble("3", "Media/missing.opus", false)->height(), dH + 28 + 36);
}

// A word a little wider than half the content box.
QString halfBoxWord()
{
    // The limit is 132 / 2 + 4 = 70, so the word is at least 71 wide. Two of them need 142 pixels
    // even without the space, more than the 132 of a line.
    QFont font;
    font.setPixelSize(13);
    const QFontMetrics metrics(font);
    QString word = QStringLiteral("m");
    while (metrics.horizontalAdvance(word) <= 132 / 2 + 4)
        word += QLatin1Char('m');
    return word;
}

TEST(Bubble, TextBreaksBetweenWordsAndEveryLineAddsHeight)
{
    // The height of one line is taken as the difference between two bubbles that differ by one
    // line break, so margins and date cancel out.
    const int oneLine = bubble("", "short", true)->height();
    const int lineHeight = bubble("", "short\nline", true)->height() - oneLine;
    ASSERT_GT(lineHeight, 0);
    // Three such words need three lines when no word is split (two if split anywhere).
    const QString word = halfBoxWord();
    const QString threeWords = word + ' ' + word + ' ' + word;
    // One word on each line makes three lines, two more than the short bubble has.
    EXPECT_EQ(bubble("", threeWords.toUtf8().constData(), true)->height(), oneLine + 2 * lineHeight);
    // A word wider than the box still breaks inside itself.
    auto longWord = bubble("", "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz", true);
    EXPECT_GT(longWord->height(), oneLine);
    EXPECT_EQ(longWord->contentRect().width(), 132);
    // A text bubble shows a file path as text.
    auto path = bubble("0", "Media/a.jpg", true);
    EXPECT_EQ(path->GetText(), "Media/a.jpg");
    EXPECT_EQ(path->height(), oneLine);
}

TEST(Bubble, LongDateWrapsInsideItsBoxAndPushesTheContentDown)
{
    // The date has to be too long for 132 pixels in the 13 pixel font; otherwise the comparison
    // with the short date's height below proves nothing.
    const char* date = "Tuesday, 5 January 2024 at 10:22:13 in the morning";
    auto b = bubble("", "hi", true, date);
    EXPECT_EQ(b->dateRect().width(), 132);
    EXPECT_EQ(b->dateRect().height(), dateHeight(date));
    EXPECT_GT(b->dateRect().height(), dateHeight());
    // The content follows the date's real height. With a fixed offset the second line of a long
    // date would be drawn over the text.
    EXPECT_GT(b->contentRect().top(), b->dateRect().bottom());
}

TEST(Bubble, MissingMarkLiesBesideTheBubble)
{
    flowtest::Backup backup;
    // The mark goes on the side facing the middle of the column: right of a received bubble, at
    // 193, and left of a sent one, where it covers columns 120 to 153.
    for (bool incoming : {true, false}) {
        auto b = bubble("1", "Media/missing.jpg", incoming);
        ASSERT_TRUE(b->mediaMissing());
        const QRect mark = b->missingMarkRect();
        EXPECT_EQ(mark.size(), QSize(34, 33));
        EXPECT_FALSE(mark.intersects(b->bubbleRect())) << incoming;
        EXPECT_EQ(mark.left(), incoming ? 193 : 120);
        // Drawn: the mark's colour inside the mark, the bubble's beside it.
        const QImage shot = guitest::render(b.get());
        const QImage markPicture(guitest::resource("/image/Shape_icon.png"));
        EXPECT_TRUE(guitest::sameColour(shot.pixelColor(mark.center()), markPicture.pixelColor(17, 16), 8));
        const QImage center(guitest::resource(incoming ? "/image/flow/incoming_center.png"
                                                       : "/image/flow/outgoing_center.png"));
        // This point lies in the bubble's middle column, 20 rows above its last row, and is
        // compared with a pixel of the centre picture for the same direction.
        const QPoint inBubble(b->bubbleRect().center().x(), b->bubbleRect().bottom() - 20);
        EXPECT_TRUE(guitest::sameColour(shot.pixelColor(inBubble), center.pixelColor(center.width() / 2, 2), 8));
        // Even after a paint a bubble without its file has no media item, so callers must expect
        // null here.
        EXPECT_EQ(b->media(), nullptr);
    }
}

TEST(Bubble, MediaItemIsMadeAtTheFirstPaint)
{
    flowtest::Backup backup;
    // The fake media layer keeps its state between tests, so it is reset before a media item can
    // be made.
    mediafake::reset();
    backup.put("Media/found.jpg");
    auto b = bubble("1", "Media/found.jpg", true);
    EXPECT_FALSE(b->mediaMissing());
    // Filling the bubble already settles whether the file is missing, but the item itself waits
    // for a paint. Code that needs media() has to render the bubble first.
    EXPECT_EQ(b->media(), nullptr);
    guitest::render(b.get());
    ASSERT_NE(b->media(), nullptr);
    EXPECT_EQ(b->media()->geometry(), b->contentRect());
    EXPECT_EQ(b->media()->geometry().size(), QSize(132, 80));
    EXPECT_EQ(b->media()->type(), MediaWidget::Photo);
    EXPECT_EQ(b->media()->filePath().toStdString(), backup.pathOf("Media/found.jpg"));
    MediaWidget* first = b->media();
    // A second paint must find the existing item and keep it, so that pointers taken after the
    // first paint stay valid.
    guitest::render(b.get());
    EXPECT_EQ(b->media(), first);
}

TEST(Bubble, CheckSignals)
{
    QFlowWidget b;
    QSignalSpy spy(&b, SIGNAL(checkChange(bool, QFlowWidget*)));
    b.SetCheck(true);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toBool(), true);
    EXPECT_EQ(spy.at(0).at(1).value<QFlowWidget*>(), &b);
    EXPECT_TRUE(b.GetCheck());
    // Setting the state it already has sends no signal, so the count stays at 1.
    b.SetCheck(true);
    EXPECT_EQ(spy.count(), 1);
    b.SetCheck(false);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(1).at(0).toBool(), false);
    // The partial state reports nothing and is not "checked".
    QCheckBox* box = b.findChild<QCheckBox*>("m_check");
    ASSERT_NE(box, nullptr);
    // isHidden() is asked because the bubble was never shown: isVisible() would be false whatever
    // the box's own setting is.
    EXPECT_TRUE(box->isHidden());
    box->setCheckState(Qt::PartiallyChecked);
    EXPECT_EQ(spy.count(), 2);
    EXPECT_FALSE(b.GetCheck());
    b.SetPreviewStyle(1);
    EXPECT_FALSE(box->isHidden());
}

TEST(Bubble, NoPicturesBeforeItIsSized)
{
    QFlowWidget b;
    // Only the widget is resized; none of the setters that lay out a bubble has run. The probed
    // point (250, 30) lies where a sent bubble would be drawn in a widget of this width.
    b.resize(341, 55);
    const QImage shot = guitest::render(&b);
    const QImage center(guitest::resource("/image/flow/outgoing_center.png"));
    EXPECT_FALSE(guitest::sameColour(shot.pixelColor(250, 30), center.pixelColor(5, 2), 2));
}
