/*
 * Switches one page between an idle picture and a set of progress widgets. The constructor loads
 * the images and starts in the idle state; setConnecting then flips all four widgets together, and
 * setProcess feeds the bar in either state.
 */
#include "linkioswidget.h"

#include "skinpath.h"

#include <QMovie>
#include <QPainter>

LinkiOSWidget::LinkiOSWidget(QWidget* parent) : QWidget(parent)
{
    setupUi(this);
    // The column is laid out over the whole page, not the form's inner widget.
    setLayout(m_layout);
    m_layout->setContentsMargins(0, 4, 0, 4);
    InitContrl();
    m_label->show();
    m_waitLabel->hide();
    m_processBar->hide();
    m_labeltext->hide();
    m_processBar->setValue(0);
}

LinkiOSWidget::~LinkiOSWidget()
{
    // The movie was created without a parent, and QLabel does not take ownership of it.
    delete m_movie;
    m_movie = nullptr;
}

void LinkiOSWidget::InitContrl()
{
    m_movie = new QMovie(skinPath("/image/iphone_line.gif"));
    m_waitLabel->setMovie(m_movie);
    m_movie->start();
    m_label->setPixmap(QPixmap(skinPath("/image/BG_1.png")));
    m_processBar->setBottomImage(skinPath("/image/trake_slider.png"));
    m_processBar->setTopImage(skinPath("/image/trake_slider2.png"));
    m_processBar->showValueText(true);
    m_processBar->setCircle(true);
}

// Going idle sets the bar back to 0. Going to connecting leaves it alone, so a value given
// beforehand shows at once.
void LinkiOSWidget::setConnecting(bool connecting)
{
    m_label->setVisible(!connecting);
    m_waitLabel->setVisible(connecting);
    m_processBar->setVisible(connecting);
    m_labeltext->setVisible(connecting);
    if (!connecting)
        m_processBar->setValue(0);
}

void LinkiOSWidget::setProcess(double percent)
{
    m_processBar->setValue(static_cast<float>(percent));
}

void LinkiOSWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Leaves 4 pixels free above and below, like the layout margins. QRect includes both corner
    // points: at height 100 the white covers rows 4 to 95.
    painter.fillRect(QRect(QPoint(0, 4), QPoint(width() - 1, height() - 5)), QColor(255, 255, 255));
}
