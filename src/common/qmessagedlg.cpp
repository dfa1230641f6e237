/*
 * Lays out and paints a frameless message box whose size follows its text. The constructor loads
 * the border pictures and derives a base size from them; each show then measures the message,
 * grows and centres the window, loads the button and icon pictures for the style and places the
 * buttons. Painting uses the rectangles left by that layout. The style bits choose the pictures,
 * the number of buttons and the result codes, so the style and message must be set before the
 * dialog is shown.
 */
#include "qmessagedlg.h"

#include "skinpath.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QFontMetrics>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

namespace {

QRect primaryScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 0, 0);
}

// A message beside a status icon starts here, leaving the icon its room.
const int kIconMessageLeft = 62;

// Bits 4 and 5 give a number from 0 to 3, so a style of 0x20 gives 2.
unsigned int iconKind(unsigned int style) { return (style >> 4) & 3u; }
bool twoButtons(unsigned int style) { return (style & 0x700u) != 0; }

}  // namespace

QMessageDlg::QMessageDlg(QWidget* parent) : QDialog(parent)
{
    setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint);
    LoadBorderImg();
    LoadTitleIconImg();
    InitConnects();
}

QMessageDlg::~QMessageDlg() = default;

QString QMessageDlg::picture(const char* name) const
{
    return skinPath(QString("/pic/") + name);
}

void QMessageDlg::InitConnects()
{
    // Unique connections keep a repeated call from making a slot run twice per click. The close
    // button shares the Cancel slot and so gives the same result.
    connect(m_btnOk, SIGNAL(clicked()), this, SLOT(OnBtnOk()), Qt::UniqueConnection);
    connect(m_btnCancel, SIGNAL(clicked()), this, SLOT(OnBtnCancel()), Qt::UniqueConnection);
    connect(m_btnClose, SIGNAL(clicked()), this, SLOT(OnBtnCancel()), Qt::UniqueConnection);
}

void QMessageDlg::LoadBorderImg()
{
    m_top = QPixmap(picture("message_top.png"));
    m_bottom = QPixmap(picture("message_bottom.png"));
    m_lineLeft = QPixmap(picture("message_line_left.png"));
    m_lineRight = QPixmap(picture("message_line_right.png"));
    // With strips 30 and 40 high the bottom is 140 and the right edge is 1.618 * 141 cut to 228. A
    // QRect built from two points includes both, so the base measures 229 x 141.
    const int baseBottom = 2 * (m_top.height() + m_bottom.height());
    const int baseRight = static_cast<int>(1.618 * (baseBottom + 1));
    m_baseRect = QRect(QPoint(0, 0), QPoint(baseRight, baseBottom));
    const QRect screen = primaryScreen();
    const int left = (screen.width() - m_baseRect.width()) / 2;
    const int top = (screen.height() - m_baseRect.height()) / 2;
    m_windowRect = QRect(QPoint(left, top), QPoint(left + m_baseRect.width(), top + m_baseRect.height()));
}

void QMessageDlg::LoadTitleIconImg()
{
    m_titleIcon = QPixmap(picture("msg_title_icon.png"));
}

int QMessageDlg::longestLine(int* lineFeeds) const
{
    int longest = 0;
    int previous = -1;
    *lineFeeds = 0;
    for (int i = 0; i < m_message.size(); ++i) {
        if (m_message[i] != '\n')
            continue;
        // A line after the first is counted with the line feed before it. For "ab\ncdef\ng" the
        // feeds lie at 2 and 7, giving 2, then 5, then 2 for the tail, so the result is 5. A
        // message without line feeds gives 0, which the caller handles apart.
        longest = qMax(longest, previous < 0 ? i : i - previous);
        previous = i;
        ++*lineFeeds;
    }
    if (previous >= 0)
        longest = qMax(longest, m_message.size() - previous);
    return longest;
}

void QMessageDlg::InitMessageRect()
{
    int lineFeeds = 0;
    const int longest = longestLine(&lineFeeds);
    const QFontMetrics metrics(m_messageFont);
    // With line feeds, the width is estimated from the start of the message; left() returns the
    // whole text when it is shorter than the length asked for.
    const QString measured = lineFeeds == 0 ? m_message : m_message.left(longest + lineFeeds + 4);
    const QRect bounds = metrics.boundingRect(measured);
    placeMessageWidth(bounds.left(), bounds.right());
}

// Places the message across and widens the window for a long line.
void QMessageDlg::placeMessageWidth(int l, int r)
{
    const int w = r - l + 1;
    const int baseWidth = m_baseRect.width();
    const bool icon = (m_style & MsgStyleIcon) != 0;
    const int margins = icon ? 72 : 40;
    const int cap = icon ? 528 : 560;
    // Text and margins together are held to 600 in both cases, 528 + 72 or 560 + 40; longer text
    // is wrapped. Without an icon, a text 300 wide gives n = 340, and on a desktop 1920 wide the
    // window runs from 789 to 1129.
    if (w + margins > baseWidth) {
        if (w > cap)
            r = l + cap - 1;
        m_messageRect.setLeft(icon ? kIconMessageLeft : 20);
        const int n = (r - l + 1) + margins;
        const int across = icon ? primaryScreen().width() : QApplication::desktop()->width();
        const int left = (across - 1 - n) / 2;
        m_windowRect.setLeft(left);
        m_windowRect.setRight(left + n);
    } else {
        // Centred, but never so far left that the status icon beside it is cut off.
        const int centred = (baseWidth - w) / 2;
        m_messageRect.setLeft(icon ? qMax(centred, kIconMessageLeft) : centred);
    }
    // Computed again because r may have been cut back to the cap above.
    const int cut = r - l + 1;
    m_messageRect.setRight(m_messageRect.left() + cut);
    placeMessageHeight(cut);
}

// Places the message down and makes the window taller for a tall text.
void QMessageDlg::placeMessageHeight(int width)
{
    const QFontMetrics metrics(m_messageFont);
    // Wrapping is measured over the same width that the message rectangle has when drawn, so the
    // lines break alike. The height of the rectangle passed in does not limit the result.
    const int h = metrics.boundingRect(QRect(QPoint(0, 0), QPoint(width, -2)), Qt::TextWordWrap, m_message).height();
    const int baseHeight = m_baseRect.height();
    int top = baseHeight > h ? (baseHeight - h) / 2 - 5 : 0;
    // The text must start at least 5 below the top strip. With a base height of 141 and a strip of
    // 30, a text 40 high starts at 45 and the window is kept; one 80 high would start at 25, so it
    // is moved to 35 and the window bottom goes to 160 below its top.
    if (top < m_top.height() + 5) {
        top = m_top.height() + 5;
        auto bottomFor = [&](int windowTop) {
            return h + 11 + baseHeight / 2 < baseHeight ? windowTop + baseHeight : windowTop + h + 10 + baseHeight / 2;
        };
        m_windowRect.setBottom(bottomFor(m_windowRect.top()));
        // The span does not depend on where the window stands, so it can be measured first and
        // then used to centre the window.
        const int span = m_windowRect.bottom() - m_windowRect.top();
        const int windowTop = (QApplication::desktop()->height() - 1 - span) / 2;
        m_windowRect.moveTop(windowTop);
        m_windowRect.setBottom(bottomFor(windowTop));
    }
    m_messageRect.setTop(top);
    m_messageRect.setBottom(top + h);
}

void QMessageDlg::InitButton()
{
    if (!m_btnClose->setBtnImage(picture("button_close.png")))
        QMessageBox::information(this, m_title, "QMessageDlg::InitButton fail", QMessageBox::Ok);
    // Placed from the final window width, so InitMessageRect has to run first.
    m_btnClose->move(m_windowRect.width() - 20, 7);

    const char* first = "button_ok.png";
    const char* second = "button_cancel.png";
    const char* failure = "QMessageDlg::InitButton Load Cancel Image fail";
    // Restart is tested first and wins when a style carries both flags.
    if (m_style & MsgStyleRestart) {
        first = "button_Restart.png";
        second = "button_Restart_later.png";
        failure = "QMessageDlg::InitButton Load Restart Image fail";
    } else if (m_style & MsgStyleYesNo) {
        first = "button_yes.png";
        second = "button_no.png";
        failure = "QMessageDlg::InitButton Load Yes Image fail";
    }
    // A failed load is reported but does not stop the dialog. When the first picture fails, the
    // second is not tried.
    if (!m_btnOk->setBtnImage(picture(first)) || !m_btnCancel->setBtnImage(picture(second)))
        QMessageBox::information(this, m_title, failure, QMessageBox::Ok);
}

bool QMessageDlg::InitIcon()
{
    if (!(m_style & MsgStyleIcon))
        return true;
    static const char* const names[] = {nullptr, "warning.png", "Success.png", "error.png"};
    // The two-bit kind cannot run past the four names. Kind 0 has no picture, which leaves the
    // icon empty and returns false.
    const char* name = names[iconKind(m_style)];
    m_statusIcon = name ? QPixmap(picture(name)) : QPixmap();
    return !m_statusIcon.isNull();
}

void QMessageDlg::SetButtonPos()
{
    const int w = m_windowRect.width();
    // Uses the button's height, so the pictures must be loaded before this.
    const int y = m_windowRect.height() - m_btnOk->height() - 13;
    if (!twoButtons(m_style)) {
        m_btnCancel->hide();
        m_btnOk->move((w - m_btnOk->width()) / 2, y);
        return;
    }
    m_btnCancel->show();
    int okX = w / 2 - m_btnOk->width() - 20;
    int cancelX = w / 2 + 20;
    // In a window 230 wide with buttons 90 wide, okX would be 5; the buttons are then set near the
    // edges, at 15 and 124.
    if (okX < 15) {
        okX = 15;
        cancelX = w - m_btnCancel->width() - 16;
    }
    m_btnOk->move(okX, y);
    m_btnCancel->move(cancelX, y);
}

void QMessageDlg::showEvent(QShowEvent*)
{
    // The order matters here: the font sizes are needed for measuring, measuring settles the
    // window, and the buttons are placed by that window and their own pictures.
    m_titleFont.setPixelSize(13);
    m_messageFont.setPixelSize(12);
    InitMessageRect();
    InitButton();
    InitIcon();
    setGeometry(m_windowRect);
    m_titleTextRect = QRect(QPoint(25, 7), QPoint(225, 37));
    SetButtonPos();
}

int QMessageDlg::secondResult() const
{
    return (m_style & MsgStyleYesNo) ? QMessageBox::No : QMessageBox::Cancel;
}

void QMessageDlg::OnBtnOk()
{
    if (m_style & MsgStyleRestart) {
        // The dialog stays open with no result set; whoever receives the signal decides what
        // follows.
        emit restartRequested();
        return;
    }
    done((m_style & MsgStyleYesNo) ? QMessageBox::Yes : QMessageBox::Ok);
}

void QMessageDlg::OnBtnCancel()
{
    done(secondResult());
}

void QMessageDlg::SetTitleImageRect()
{
    m_titleIconRect = QRect(5, 7, m_titleIcon.width(), m_titleIcon.height());
}

void QMessageDlg::SetIconRect()
{
    // The icon ends 10 before the text: with the message at 62 and an icon 32 wide, x is 20. This
    // is why kIconMessageLeft holds the text away from the edge.
    const int x = m_messageRect.left() - 10 - m_statusIcon.width();
    const int y = m_messageRect.top() + 4 + (m_messageRect.height() - m_statusIcon.height()) / 2;
    m_statusIconRect = QRect(x, y, m_statusIcon.width(), m_statusIcon.height());
}

void QMessageDlg::DrawTop(QPainter* p)
{
    if (p)
        p->drawPixmap(QRect(0, 0, width(), m_top.height()), m_top, m_top.rect());
}

void QMessageDlg::DrawBottom(QPainter* p)
{
    if (p)
        p->drawPixmap(QRect(0, height() - m_bottom.height(), width(), m_bottom.height()), m_bottom, m_bottom.rect());
}

void QMessageDlg::DrawLeft(QPainter* p)
{
    // The side strips run from under the top strip to the window's bottom edge, so they cover the
    // ends of the bottom strip, which is painted earlier.
    if (p)
        p->drawPixmap(QRect(0, m_top.height(), m_lineLeft.width(), height() - m_top.height()), m_lineLeft,
                      m_lineLeft.rect());
}

void QMessageDlg::DrawRight(QPainter* p)
{
    if (p)
        p->drawPixmap(QRect(width() - m_lineRight.width(), m_top.height(), m_lineRight.width(), height() - m_top.height()),
                      m_lineRight, m_lineRight.rect());
}

void QMessageDlg::DrawTexts(QPainter* p)
{
    const QFont previous = p->font();
    p->setFont(m_titleFont);
    p->drawText(m_titleTextRect, Qt::TextWordWrap, m_title);
    p->setFont(m_messageFont);
    p->drawText(m_messageRect, Qt::TextWordWrap, m_message);
    p->setFont(previous);
}

void QMessageDlg::DrawBorder(QPainter* p)
{
    QPainterPath path;
    path.moveTo(0, 0);
    // The last pixel lies at width() - 1; a line at width() would fall outside the widget.
    path.lineTo(width() - 1, 0);
    path.lineTo(width() - 1, height() - 1);
    path.lineTo(0, height() - 1);
    path.closeSubpath();
    p->drawPath(path);
}

void QMessageDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Later steps paint over earlier ones: the white ground comes first and the outline last, so
    // that no strip or icon hides it.
    painter.fillRect(rect(), Qt::white);
    DrawTop(&painter);
    DrawBottom(&painter);
    DrawLeft(&painter);
    DrawRight(&painter);
    DrawTexts(&painter);
    if (!m_titleIcon.isNull()) {
        SetTitleImageRect();
        painter.drawPixmap(m_titleIconRect.topLeft(), m_titleIcon);
    }
    if ((m_style & MsgStyleIcon) && !m_statusIcon.isNull()) {
        SetIconRect();
        painter.drawPixmap(m_statusIconRect.topLeft(), m_statusIcon);
    }
    DrawBorder(&painter);
}

void QMessageDlg::mousePressEvent(QMouseEvent* event)
{
    m_dragAnchor.moveTopLeft(event->globalPos() - pos());
    QDialog::mousePressEvent(event);
}

void QMessageDlg::mouseMoveEvent(QMouseEvent* event)
{
    // Only a press on the top strip drags. No pressed flag is kept, since Qt sends move events
    // only while a button is held unless mouse tracking is on.
    if (m_dragAnchor.top() < m_top.height())
        move(event->globalPos() - m_dragAnchor.topLeft());
    QDialog::mouseMoveEvent(event);
}

void QMessageDlg::mouseReleaseEvent(QMouseEvent* event)
{
    QDialog::mouseReleaseEvent(event);
}

void ShowMessage(const char* text, const char* title, unsigned int)
{
    // Shows the standard Qt box rather than a QMessageDlg and waits until it is closed. Both
    // strings are read as UTF-8, and a null pointer becomes an empty string.
    QMessageBox::information(nullptr, QString::fromUtf8(title ? title : ""), QString::fromUtf8(text ? text : ""),
                             QMessageBox::Ok, QMessageBox::NoButton);
}
