#include "tipswidget.h"

#include "scrollbar.h"
#include "skinpath.h"

const TipsWidget::Entry TipsWidget::kEntries[11] = {
    {"Why do I need Chatmend?", "/image/11_11.png",
     "Update to iOS 7 cause contacts lost? No matter how you lost data from iPhone ..."},
    {"Why do the contacts not display in WhatsApp?", "/image/22_22.png",
     "If you initially denied WhatsApp access to your phone's contacts,you can enable ..."},
    {"Why is WhatsApp better than iMessage?", "/image/33_33.png",
     "Firstly, it is truly cross platform, available on iOS, Android,Windows Phone, Black ..."},
    {"Why can't I connect to WhatsApp?", "/image/44_44.png",
     "On rare occasion, you may encounter issues sending or receiving messages,photos ..."},
    {"How to change the WhatsApp chat wallpaper?", "/image/55_55.png",
     "Choose 'Conversation Settings' in the Settings menu and tap 'Chat Wallpaper' ..."},
    {"How to save photos you've received?", "/image/66_66.png",
     "The images and videos that you're sent in WhatsApp chats remain stored ..."},
    {"How to choose a WhatsApp profile picture?", "/image/77_77.png",
     "It's possible to set your own WhatsApp profile picture, by going into Setting ..."},
    {" How to send more than just text in WhatsApp?", "/image/88_88.png",
     "Don't settle for just sending text messages through WhatsApp: you should also ..."},
    {" How to change your WhatsApp status?", "/image/99_99.png",
     "The status feature in WhatsApp is a real time indication of what you are doing ..."},
    {"How to broadcast a WhatsApp message to many contacts?", "/image/10_10.png",
     "With the Broadcast Message feature you can send a message to several of your ..."},
    {"Why can't I see last seen on WhatsApp?", "/image/101_101.png",
     "Selecting the Settings >> Chat Settings >> Advanced and then set the Last ..."},
};

TipsWidget::TipsWidget(QWidget* parent) : QScrollArea(parent)
{
    setupUi(this);
    setFrameStyle(0);
    m_ContentsWidegt->setLayout(m_Layout);
    m_ContentsWidegt->setPalette(QPalette(QColor(255, 255, 255)));
    Init();
}

QList<TipsQuestionWidget*> TipsWidget::questionRows() const
{
    return {m_quse_One, m_quse_Two, m_quse_Three, m_quse_Four, m_quse_Five, m_quse_Six,
            m_quse_Seven, m_quse_Eight, m_quse_Nine, m_quse_Ten, m_quse_Eleven};
}

QList<TipsAnswerWidget*> TipsWidget::answerRows() const
{
    return {m_answer_One, m_answer_Two, m_answer_Three, m_answer_Four, m_answer_Five, m_answer_Six,
            m_answer_Seven, m_answer_Eight, m_answer_Nine, m_answer_Ten, m_answer_Eleven};
}

void TipsWidget::Init()
{
    ScrollBar* bar = new ScrollBar();
    bar->setImageBackground(skinPath("/image/1_3_1_13.png"));
    bar->setImageTop(skinPath("/image/11111111111.png"));
    setVerticalScrollBar(bar);
    verticalScrollBar()->setStyleSheet("QScrollBar:vertical {width: 12px;}");
    const QList<TipsQuestionWidget*> questions = questionRows();
    const QList<TipsAnswerWidget*> answers = answerRows();
    for (int i = 0; i < 11; ++i) {
        questions[i]->setQuestion(i + 1, kEntries[i].question);
        answers[i]->setImage(skinPath(kEntries[i].picture));
        answers[i]->setText(kEntries[i].teaser);
    }
}
