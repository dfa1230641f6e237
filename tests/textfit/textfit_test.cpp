// The program's texts fit their widgets at the design's size: every label
// and button of every page and dialog, with the texts they really show.
#include "textfit.h"

#include "aboutdialog.h"
#include "linkioswidget.h"
#include "messagedialog.h"
#include "nonedatawidget.h"
#include "pictures.h"
#include "qvideoplayerbtnwidget.h"
#include "skinpath.h"
#include "textsize.h"
#include "tipstexts.h"
#include "tipsanswerwidget.h"
#include "tipsquestionwidget.h"
#include "tipswidget.h"
#include "widgetfortip.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPixmap>

namespace {

// The room the main window gives a page (its minimum width less the margins).
const QSize kPage(960, 440);

std::string report(const QStringList& misfits) { return misfits.join("\n").toStdString(); }

void expectFits(QWidget* top)
{
    top->show();
    QApplication::processEvents();
    const QStringList misfits = textfit::misfits(top);
    EXPECT_TRUE(misfits.isEmpty()) << report(misfits);
}

}  // namespace

TEST(TextFit, TextIsAtTheDesignSize)
{
    // A form's 18-point font shows 18 pixels high; a font set in code too.
    NoneDataWidget page;
    page.show();
    EXPECT_EQ(page.label->font().pixelSize(), 18);
    EXPECT_EQ(QApplication::font().pixelSize(), textsize::kDefaultSize);
    QLabel label;
    label.setFont(QFont("Tahoma", 12));
    EXPECT_EQ(label.font().pixelSize(), 12);
    EXPECT_EQ(label.font().family(), QString("Tahoma"));
}

// An emoji in a chat text shows in colour, in each family of the design.
TEST(TextFit, EmojiAreDrawnInColour)
{
    for (const char* family : {"Tahoma", "Arial", "\xE5\xAE\x8B\xE4\xBD\x93"}) {
        QLabel label(QString::fromUtf8("Hi \xF0\x9F\x98\x80"));
        label.setFont(textsize::font(QString::fromUtf8(family), 20));
        label.resize(120, 40);
        label.show();
        const QImage drawn = label.grab().toImage();
        int coloured = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                const QColor c = drawn.pixelColor(x, y);
                coloured += qAbs(c.red() - c.blue()) > 60;
            }
        EXPECT_GT(coloured, 30) << family;
    }
}

TEST(TextFit, ConnectingPage)
{
    for (bool connecting : {false, true}) {
        LinkiOSWidget page;
        page.resize(kPage.width(), 560);
        page.setConnecting(connecting);
        expectFits(&page);
    }
}

TEST(TextFit, NoDataPage)
{
    NoneDataWidget page;
    page.resize(kPage);
    expectFits(&page);
}

TEST(TextFit, QuestionsPageClosedAndOpen)
{
    WidgetforTip page;
    page.resize(kPage);
    expectFits(&page);
    TipsWidget* list = page.findChild<TipsWidget*>();
    for (TipsAnswerWidget* answer : list->answerRows())
        answer->m_btnExpand->click();
    expectFits(&page);
}

TEST(TextFit, AnswerPicturesFitThePage)
{
    WidgetforTip page;
    page.resize(kPage);
    page.show();
    QApplication::processEvents();
    const QList<TipsAnswerWidget*> answers = page.findChild<TipsWidget*>()->answerRows();
    for (int i = 0; i < answers.size(); ++i) {
        EXPECT_EQ(QPixmap(skinPath(tipstexts::kTips[i].picture)).width(), pictures::kAnswerWidth);
        // Drawn 15 pixels in, the answer keeps a margin on its right too.
        EXPECT_LE(15 + pictures::kAnswerWidth + 15, answers[i]->width());
    }
}

TEST(TextFit, AboutBox)
{
    AboutDialog box;
    expectFits(&box);
}

TEST(TextFit, MessageBoxWithEveryText)
{
    const struct {
        int kind;
        const char* text;
    } messages[] = {
        {MessageError, "No data to recover! Please select the item(s) you want to recover!"},
        {MessageEncrypted, ""},
        {MessageNoData, "Oops! No WhatsApp Messages in this iOS device!  "},
        {MessageNoData, "Oops! No WhatsApp Messages in this backup file! "},
        {MessageNoData, "Oops! No WhatsApp Messages and Contacts in this iOS device!  "},
        {MessageNoData, "Oops! No WhatsApp Messages and Contacts in this backup file! "},
        {MessageNoData, "Oops! No Contacts in this iOS device! "},
        {MessageNoData, "Oops! No Contacts in this backup file! "},
    };
    for (const auto& m : messages) {
        MessageDialog box;
        box.setText(m.text, m.kind);
        expectFits(&box);
    }
}

TEST(TextFit, ControlBarWithTheLongestTime)
{
    QVideoPlayerBtnWidget bar;
    bar.resize(601, bar.height());
    bar.setProcessValue(0.5);
    bar.setTimeLabel("00:00:00 / 00:00:00");
    expectFits(&bar);
}

// The checker itself: a label too narrow for its line, or too low for its
// wrapped lines, is reported; one that fits is not.
TEST(TextFit, CheckerFindsMisfits)
{
    QWidget top;
    auto* narrow = new QLabel("A line far too long for its label", &top);
    narrow->setObjectName("narrow");
    narrow->setGeometry(0, 0, 60, 20);
    auto* low = new QLabel("Many words that wrap onto several lines in a narrow label", &top);
    low->setObjectName("low");
    low->setWordWrap(true);
    low->setGeometry(0, 30, 80, 20);
    auto* fits = new QLabel("Fits", &top);
    fits->setObjectName("fits");
    fits->setGeometry(0, 60, 200, 30);
    top.show();
    const QStringList misfits = textfit::misfits(&top);
    ASSERT_EQ(misfits.size(), 2) << report(misfits);
    EXPECT_TRUE(misfits[0].startsWith("narrow"));
    EXPECT_TRUE(misfits[1].startsWith("low"));
}
