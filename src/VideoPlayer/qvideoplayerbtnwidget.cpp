/*
 * Runs the control bar: it loads the pictures, lays out the controls and passes clicks and slider
 * positions on as its own signals. It does not touch the player; the window answers the signals
 * and calls back through the setters. The state is kept in the visibility of button pairs (play
 * and pause, volume and mute, full and normal screen), which IsMute and the other queries read, so
 * showing or hiding one of these buttons changes what the bar reports.
 */
#include "qvideoplayerbtnwidget.h"

#include "skinpath.h"

#include <QPainter>

namespace {
const char* const kZeroTime = "00:00:00 / 00:00:00";

// Uses isHidden rather than isVisible, because a child of a hidden bar is not visible even when
// its own state is shown.
void toggle(QWidget* w)
{
    w->setVisible(w->isHidden());
}
}  // namespace

QVideoPlayerBtnWidget::QVideoPlayerBtnWidget(QWidget* parent) : QWidget(parent)
{
    setupUi(this);
    // Needs the widgets that setupUi creates, as does InitConnect.
    InitBtn();
    InitConnect();
    setAttribute(Qt::WA_MouseTracking);
}

QVideoPlayerBtnWidget::~QVideoPlayerBtnWidget()
{
    delete m_footPixmap;
}

// Leaves the bar in its starting state: play, volume and full screen on show, their counterparts
// hidden.
void QVideoPlayerBtnWidget::InitBtn()
{
    m_btnPause->setBtnImage(skinPath("/image/video/video_pause.png"));
    m_btnPlay->setBtnImage(skinPath("/image/video/video_play.png"));
    m_btnPause->hide();
    m_btnPreVideo->setBtnImage(skinPath("/image/video_btn_Previous.png"));
    m_btnNextVideo->setBtnImage(skinPath("/image/video_btn_next.png"));
    m_btnVolume->setBtnImage(skinPath("/image/video_play_mute_on_btn.png"));
    m_btnMute->setBtnImage(skinPath("/image/video_play_mute_btn.png"));
    m_btnMute->hide();
    // The progress slider gets no knob, so its track and fill start right at the left edge.
    m_videoProSlider->setBottomImage(skinPath("/image/video/line1.png"));
    m_videoProSlider->setTopImage(skinPath("/image/video/line2.png"));
    m_volumeSlider->setBottomImage(skinPath("/image/video_play_mute_line.png"));
    m_volumeSlider->setTopImage(skinPath("/image/video_play_mute_line1.png"));
    // Comes after the track picture, whose height centres the knob.
    m_volumeSlider->setBtnImage(skinPath("/image/video_play_mute_on_btn1.png"));
    m_btnFullScreen->setBtnImage(skinPath("/image/video_play_btn_Full_Screen1.png"));
    m_btnNormalScreen->setBtnImage(skinPath("/image/video_play_btn_normal.png"));
    m_btnNormalScreen->hide();
    m_footPixmap = new QPixmap(skinPath("/image/video/foot.png"));
}

void QVideoPlayerBtnWidget::InitConnect()
{
    // The window switches its mode on emitBtnFullScreen before the bar flips its icons.
    connect(m_btnFullScreen, SIGNAL(clicked()), this, SIGNAL(emitBtnFullScreen()));
    connect(m_btnFullScreen, SIGNAL(clicked()), this, SLOT(OnBtnFullScreen()));
    connect(m_btnNormalScreen, SIGNAL(clicked()), this, SIGNAL(emitBtnFullScreen()));
    connect(m_btnNormalScreen, SIGNAL(clicked()), this, SLOT(OnBtnFullScreen()));
    // The next and previous buttons report fast and back, which the window answers with seeks
    // inside the current file.
    connect(m_btnNextVideo, SIGNAL(clicked()), this, SIGNAL(emitBtnFast()));
    connect(m_btnPlay, SIGNAL(clicked()), this, SLOT(OnBtnPalyOrPause()));
    connect(m_btnPause, SIGNAL(clicked()), this, SLOT(OnBtnPalyOrPause()));
    connect(m_btnPreVideo, SIGNAL(clicked()), this, SIGNAL(emitBtnBack()));
    connect(m_btnVolume, SIGNAL(clicked()), this, SLOT(OnBtnMute()));
    connect(m_btnMute, SIGNAL(clicked()), this, SLOT(OnBtnMute()));
    connect(m_videoProSlider, SIGNAL(sendProgressValue(double)), this, SIGNAL(sendProgressValue(double)));
    connect(m_volumeSlider, SIGNAL(sendProgressValue(double)), this, SIGNAL(sendVolumeValue(double)));
}

// v is on the slider's 0..100 scale. The slider does not emit for it, so no volume change comes
// back.
void QVideoPlayerBtnWidget::setVolume(double v)
{
    m_volumeSlider->setValue(float(v));
}

void QVideoPlayerBtnWidget::setProcessValue(double fraction)
{
    m_videoProSlider->setValue(float(100 * fraction));
    // Close to the start the time text is hidden and zeroed; in a file of one hour that covers the
    // first 0.36 seconds.
    if (fraction > 0.0001)
        m_timeLabel->show();
    else
        resetTimeLabel(kZeroTime);
}

void QVideoPlayerBtnWidget::resetTimeLabel(const QString& text)
{
    m_timeLabel->hide();
    m_timeLabel->setText(text);
}

void QVideoPlayerBtnWidget::setTimeLabel(QString text)
{
    m_timeLabel->setText(text);
}

void QVideoPlayerBtnWidget::VideoFinished()
{
    m_btnPause->hide();
    m_btnPlay->show();
    resetTimeLabel(kZeroTime);
}

// Sets the pair directly instead of through OnBtnPalyOrPause, so the bar follows the player
// without sending it a new play or pause request.
void QVideoPlayerBtnWidget::VideoBeginPlay(bool playing)
{
    m_btnPause->setVisible(playing);
    m_btnPlay->setVisible(!playing);
}

void QVideoPlayerBtnWidget::setBtnScreenEnable(bool enable)
{
    m_btnFullScreen->setEnabled(enable);
    m_btnNormalScreen->setEnabled(enable);
}

// Changing the window flags hides the bar, so the caller has to show it again, as applyWindowMode
// does. Without the dialog flag it is an ordinary child of the window again, and barRect tells the
// two cases apart by isWindow().
void QVideoPlayerBtnWidget::setDialogWindow(bool dialog)
{
    // Floating, the bar goes where the window puts it (the bottom of the
    // screen): no window manager may place it elsewhere.
    if (dialog)
        setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                       Qt::X11BypassWindowManagerHint);
    else
        setWindowFlags(Qt::FramelessWindowHint);
    m_dialogWindow = dialog;
}

// Sets the pair outright where OnBtnFullScreen flips it, so repeating the call with the same state
// changes nothing.
void QVideoPlayerBtnWidget::setFullScreenShown(bool fullScreen)
{
    m_btnFullScreen->setVisible(!fullScreen);
    m_btnNormalScreen->setVisible(fullScreen);
}

void QVideoPlayerBtnWidget::setHiddenAbout(bool hide)
{
    m_videoProSlider->setVisible(!hide);
    m_videoProSlider->setValue(0);
    m_timeLabel->setVisible(!hide);
    m_timeLabel->setText("00:00 / 00:00");
    m_btnPlay->setVisible(hide);
    m_btnPause->setVisible(!hide);
}

// A hidden pause button means not playing. The icons change before the signal goes out, so
// whatever a receiver then sets on the bar stays.
void QVideoPlayerBtnWidget::OnBtnPalyOrPause()
{
    if (m_btnPause->isHidden()) {
        m_btnPause->show();
        m_btnPlay->hide();
        emit emitBtnPlay();
    } else {
        m_btnPause->hide();
        m_btnPlay->show();
        emit emitBtnPause();
    }
}

void QVideoPlayerBtnWidget::OnBtnMute()
{
    toggle(m_btnMute);
    toggle(m_btnVolume);
    // Read after the flip, so it is the new state: once the volume button is hidden, the sound is
    // muted.
    emit emitBtnVolume(m_btnVolume->isHidden());
}

void QVideoPlayerBtnWidget::OnBtnFullScreen()
{
    // A disabled button sends no click; this stops direct calls such as the one in the window's
    // repondFullScreen.
    if (!m_btnFullScreen->isEnabled())
        return;
    toggle(m_btnFullScreen);
    toggle(m_btnNormalScreen);
}

void QVideoPlayerBtnWidget::paintEvent(QPaintEvent*)
{
    const int W = width();
    const int pw = m_btnPlay->width();
    const int c = (W - pw) / 2;
    {
        // The block ends the painter before the child widgets are moved.
        QPainter painter(this);
        if (m_footPixmap && !m_footPixmap->isNull())
            painter.drawPixmap(QRect(0, 0, W, height()), *m_footPixmap);
    }
    // The group is centred on the play button: a bar 600 wide with a button of 40 gives c = 280,
    // so previous ends at 280 and next starts at 320. The two buttons of a pair share one spot.
    m_btnPreVideo->move(c - m_btnPreVideo->width(), 15);
    m_btnPlay->move(c, 20);
    m_btnPause->move(c, 20);
    m_btnNextVideo->move(c + pw, 15);
    m_btnVolume->move(W - 130, 32);
    m_btnMute->move(W - 130, 32);
    m_volumeSlider->move(W - 124 + m_btnVolume->width(), 35);
    m_btnFullScreen->move(W - 38, 30);
    m_btnNormalScreen->move(W - 38, 30);
    m_timeLabel->move(11, 12);
    // Spans the whole bar; the fill fits a new width from the next setValue on.
    m_videoProSlider->setGeometry(0, 0, W, m_videoProSlider->height());
}
