/*
 * Runs the player window: one shared instance owns the media player handle and joins it to the
 * picture widget and the control bar. PlayVideoFile opens a file, sizes the window, registers the
 * frame handler and starts playback; frames then arrive on the media layer's thread through
 * VideoFrameLoops, while the bar's signals reach the slots on the window's thread. Two timers take
 * turns: m_timeTimer updates the progress and notices the end while playing, m_screenTimer asks
 * for the current frame while paused. m_playState decides what a click does and whether skipping
 * is allowed. Full screen involves window, picture and bar, which have to change together.
 */
#include "qvideoplayerwidget.h"

#include "media.h"
#include "videolayout.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QDesktopWidget>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace {
constexpr unsigned kVideoPlayerFlags = 27;
// Also the longest time, roughly, that the end of a file goes unnoticed, since UpdateTime polls
// for it.
constexpr int kTimeTickMs = 500;
constexpr int kScreenTickMs = 50;
}  // namespace

bool QVideoPlayerWidget::s_hasInstall = false;
QVideoPlayerWidget* QVideoPlayerWidget::s_playerWidget = nullptr;
// Whether opening a file with a picture may resize the window; shared by the class.
bool QVideoPlayerWidget::s_resizeVideo = true;

unsigned int VideoFrameLoops(void* user, void* frame)
{
    // On the media layer's thread: only the picture widget's thread-safe hand-over is touched.
    auto* window = static_cast<QVideoPlayerWidget*>(user);
    return window ? window->DrawVideoFrame(frame) : 0;
}

// Creates the window on first use and again after destroyPlayer. The local static is initialised
// once, so a second window does not add a second aboutToQuit connection.
QVideoPlayerWidget* QVideoPlayerWidget::GetPlayer()
{
    if (!s_hasInstall) {
        s_playerWidget = new QVideoPlayerWidget(nullptr);
        s_hasInstall = true;
        // The window must not outlive the application's media or keep it running.
        static const bool connected =
            QObject::connect(qApp, &QCoreApplication::aboutToQuit, &QVideoPlayerWidget::destroyPlayer);
        Q_UNUSED(connected);
    }
    return s_playerWidget;
}

void QVideoPlayerWidget::destroyPlayer()
{
    delete s_playerWidget;
    s_playerWidget = nullptr;
    s_hasInstall = false;
}

QVideoPlayerWidget::QVideoPlayerWidget(QWidget* parent) : QWidget(parent)
{
    setupUi(this);
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint | Qt::WindowFullscreenButtonHint);
    // Closing this window does not count as closing the application's last window, so it does not
    // make the application quit.
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(604, 414);
    setMinimumSize(videolayout::kPlayerMinWidth, videolayout::kPlayerMinHeight);
    setPalette(QPalette(QColor(0, 0, 0)));
    // Floating in full screen, the bar keeps the window's palette (white
    // text on black) and font.
    m_playBtnWidget->setAttribute(Qt::WA_WindowPropagation);
    // Creates the timers that InitConnect connects, so it has to run first.
    InitPlayer();
    InitConnect();
    setAttribute(Qt::WA_MouseTracking);
}

QVideoPlayerWidget::~QVideoPlayerWidget()
{
    if (m_player) {
        // Joins the decoding threads: no frame reaches the widgets after this.
        Player_Close(m_player);
        Player_Release(m_player);
        m_player = nullptr;
    }
    // Covers a window deleted by other means than destroyPlayer: without this GetPlayer would hand
    // out a dangling pointer.
    if (s_playerWidget == this) {
        s_playerWidget = nullptr;
        s_hasInstall = false;
    }
    // The timers are also children of the window; deleting them here takes them off its child
    // list, so they are not deleted twice.
    delete m_timeTimer;
    delete m_screenTimer;
}

void QVideoPlayerWidget::InitPlayer()
{
    // Can fail, which is why the slots test m_player. The timers are created regardless, so they
    // can be queried and stopped without a player.
    m_player = Player_Create(kVideoPlayerFlags);
    if (m_player)
        Player_SetAudioVolume(m_player, m_volume);
    m_playBtnWidget->setVolume(50.0);
    m_timeTimer = new QTimer(this);
    m_screenTimer = new QTimer(this);
}

void QVideoPlayerWidget::InitConnect()
{
    connect(m_btnClose, SIGNAL(clicked()), this, SLOT(SlotOnBtnClose()));
    connect(m_btnMax, SIGNAL(clicked()), this, SLOT(SlotOnBtnMax()));
    connect(m_btnMin, SIGNAL(clicked()), this, SLOT(SlotOnBtnMin()));
    connect(m_btnNormal, SIGNAL(clicked()), this, SLOT(SlotOnBtnNormal()));
    connect(m_timeTimer, SIGNAL(timeout()), this, SLOT(UpdateTime()));
    connect(m_screenTimer, SIGNAL(timeout()), this, SLOT(UpdataScreen()));
    connect(m_playBtnWidget, SIGNAL(emitBtnFullScreen()), this, SLOT(OnBtnFullScreen()));
    connect(m_playBtnWidget, SIGNAL(emitBtnFast()), this, SLOT(OnBtnFast()));
    connect(m_playBtnWidget, SIGNAL(emitBtnBack()), this, SLOT(OnBtnBack()));
    connect(m_playBtnWidget, SIGNAL(emitBtnPause()), this, SLOT(OnBtnPause()));
    connect(m_playBtnWidget, SIGNAL(emitBtnPlay()), this, SLOT(OnBtnPlay()));
    connect(m_playBtnWidget, SIGNAL(emitBtnVolume(bool)), this, SLOT(OnBtnVolume(bool)));
    connect(m_playBtnWidget, SIGNAL(sendProgressValue(double)), this, SLOT(ProgressValueChange(double)));
    connect(m_playBtnWidget, SIGNAL(sendVolumeValue(double)), this, SLOT(VolumeValueChange(double)));
}

void QVideoPlayerWidget::InitPlayerView()
{
    if (!m_player)
        return;
    // Hands over this window as the user pointer, which VideoFrameLoops casts back; the window
    // therefore has to outlive the player's threads, and the destructor sees to that.
    Player_SetVideoFrameHandle(m_player, VideoFrameLoops, this);
    Player_EnableVideoCropBorder(m_player, 1);
}

unsigned int QVideoPlayerWidget::DrawVideoFrame(void* frame)
{
    Frame_GetVideoFormat(frame);
    // The stride goes along because rows in memory can be longer than the picture is wide.
    m_videoWidget->showImage(Frame_GetVideoData0(frame), Frame_GetVideoWidth(frame), Frame_GetVideoHeight(frame),
                             Frame_GetVideoStride0(frame));
    return 1;
}

bool QVideoPlayerWidget::isTimeTimerActive() const
{
    return m_timeTimer->isActive();
}

bool QVideoPlayerWidget::isScreenTimerActive() const
{
    return m_screenTimer->isActive();
}

// Replaces whatever is playing. If the file cannot be opened, the timers stop, the picture is
// hidden and the bar goes back to idle; if it opens but does not start, the state becomes Failed.
void QVideoPlayerWidget::PlayVideoFile(const QString& path)
{
    if (!m_player)
        return;
    if (!Player_IsCompleted(m_player))
        Player_Stop(m_player);
    m_playBtnWidget->setProcessEnabledChange(true);
    // The temporary UTF-8 copy of the path lives until the call returns, no longer.
    if (!Player_Open(m_player, path.toUtf8().constData())) {
        qDebug() << "error :---------OPen file Fail--------";
        m_playState = Stopped;
        m_timeTimer->stop();
        m_screenTimer->stop();
        m_playBtnWidget->VideoFinished();
        m_videoWidget->hide();
        m_playBtnWidget->setBtnScreenEnable(false);
        m_playBtnWidget->setProcessValue(0.0);
        m_playBtnWidget->setProcessEnabledChange(false);
        return;
    }
    // Files without video get neither a picture area nor full screen.
    const bool hasVideo = Player_HasVideo(m_player) != 0;
    m_videoWidget->setVisible(hasVideo);
    m_playBtnWidget->setBtnScreenEnable(hasVideo);
    // Only a picture of some size gives the window a size to take.
    if (s_resizeVideo && Player_GetVideoWidth(m_player) > 0 && Player_GetVideoHeight(m_player) > 0)
        ResizeWIndow();
    // A picture that fills the screen keeps its geometry; otherwise it is fitted above the bar.
    if (!m_videoWidget->isFullScreen())
        ResizeVideoWindow();
    // The handler is in place before playback starts.
    InitPlayerView();
    if (!Player_Play(m_player)) {
        m_playState = Failed;
        qDebug() << "error :---------Play Fail--------";
        return;
    }
    // Carries the sound setting over to the new file: muted stays muted, while m_volume keeps the
    // level to return to.
    Player_SetAudioVolume(m_player, m_mute ? 0 : m_volume);
    m_playState = Playing;
    m_playBtnWidget->VideoBeginPlay(true);
    m_screenTimer->stop();
    m_timeTimer->start(kTimeTickMs);
}

void QVideoPlayerWidget::ResizeWIndow()
{
    if (!m_player)
        return;
    const QRect desktop = QApplication::desktop()->geometry();
    const QScreen* screen = QGuiApplication::primaryScreen();
    // The available height leaves out task bars and the like; without a screen the desktop height
    // stands in.
    const int available = screen ? screen->availableGeometry().height() : desktop.height();
    setGeometry(videolayout::playerWindowRect(Player_GetVideoWidth(m_player), Player_GetVideoHeight(m_player),
                                              desktop.width(), available));
}

void QVideoPlayerWidget::ResizeVideoWindow()
{
    // The picture takes the space above the bar: a window of 604 x 414 with a bar of 70 gives 602
    // x 344.
    m_videoWidget->setGeometry(0, 0, width() - 2, height() - m_playBtnWidget->height());
    if (m_player)
        m_videoWidget->setVideoSize(int(Player_GetVideoWidth(m_player)), int(Player_GetVideoHeight(m_player)));
}

// Bookkeeping after Player_Play has succeeded. The bar's play button passes true, because
// resetControls may have hidden the picture; a click on the window passes false and leaves the
// picture's visibility alone.
void QVideoPlayerWidget::startPlaying(bool showPicture)
{
    m_playState = Playing;
    if (showPicture) {
        m_videoWidget->show();
        m_playBtnWidget->setBtnScreenEnable(true);
    }
    m_screenTimer->stop();
    m_timeTimer->start(kTimeTickMs);
}

// The counterpart of startPlaying, swapping the timers. updateBar is false when the bar's own
// button caused the pause, since the bar has already changed its icons.
void QVideoPlayerWidget::pausePlaying(bool updateBar)
{
    m_playState = Paused;
    m_screenTimer->start(kScreenTickMs);
    m_timeTimer->stop();
    if (updateBar)
        m_playBtnWidget->VideoBeginPlay(false);
}

void QVideoPlayerWidget::leaveFullScreen()
{
    // The picture's state decides, so a call outside full screen does nothing.
    if (!m_videoWidget->isFullScreen())
        return;
    m_videoWidget->showNormal();
    applyWindowMode(false);
    m_playBtnWidget->setFullScreenShown(false);
}

// Shared by the end of a file and by closing. It changes neither m_playState nor the player; the
// callers take care of both.
void QVideoPlayerWidget::resetControls()
{
    m_playBtnWidget->VideoFinished();
    m_timeTimer->stop();
    m_screenTimer->stop();
    leaveFullScreen();
    m_videoWidget->hide();
    m_playBtnWidget->setBtnScreenEnable(false);
    m_playBtnWidget->setProcessValue(0.0);
    m_playBtnWidget->setProcessEnabledChange(false);
}

void QVideoPlayerWidget::UpdateTime()
{
    if (!m_player)
        return;
    if (Player_IsCompleted(m_player)) {
        m_playState = Ended;
        showNormal();
        hide();
        qDebug() << "paly__finish---";
        resetControls();
        return;  // the file stays open
    }
    const uint64_t duration = Player_GetDuration(m_player);
    const uint64_t played = Player_GetPlayTime(m_player);
    double fraction = 0;
    // Without a usable fraction the bar keeps what it last showed.
    if (!videolayout::progressFraction(played, duration, &fraction))
        return;
    // This can reset the time text near the start, so setTimeLabel has to come second.
    m_playBtnWidget->setProcessValue(fraction);
    m_playBtnWidget->setTimeLabel(videolayout::timeText(played, duration));
}

void QVideoPlayerWidget::UpdataScreen()
{
    if (m_player && Player_HasVideo(m_player) && !Player_IsCompleted(m_player))
        Player_ShowVideoFrame(m_player);
}

void QVideoPlayerWidget::OnBtnPlay()
{
    if (!m_player)
        return;
    if (!Player_HasVideo(m_player)) {
        m_playBtnWidget->VideoFinished();
        return;
    }
    // A file that ran to its end is still open; it is stopped first so that it can be played
    // again.
    if (Player_IsCompleted(m_player))
        Player_Stop(m_player);
    if (!Player_Play(m_player)) {
        m_playState = Failed;
        qDebug() << "error :---------Play Fail--------";
        return;
    }
    startPlaying(true);
    m_playBtnWidget->setProcessEnabledChange(true);
}

void QVideoPlayerWidget::OnBtnPause()
{
    if (!m_player)
        return;
    if (!Player_Pause(m_player)) {
        qDebug() << "error :---------Pause Fail--------";
        return;
    }
    pausePlaying(false);
}

// A click on the window toggles playback: from Playing it pauses, from any other state it tries to
// play. The bar did not see this click, so its buttons are updated on both paths.
void QVideoPlayerWidget::VideoWidgetPress()
{
    if (!m_player)
        return;
    if (m_playState == Playing) {
        if (!Player_Pause(m_player)) {
            qDebug() << "error :---------Pause Fail--------";
            return;
        }
        pausePlaying(true);
        return;
    }
    if (!Player_Play(m_player)) {
        m_playState = Failed;
        qDebug() << "error :---------Play Fail--------";
        return;
    }
    startPlaying(false);
    m_playBtnWidget->VideoBeginPlay(true);
}

void QVideoPlayerWidget::OnBtnBack()
{
    // Skipping needs a file that is playing or paused; after the end, a stop or a failed start the
    // button has no effect.
    if (m_player && (m_playState == Playing || m_playState == Paused))
        Player_Seek(m_player, videolayout::backTarget(Player_GetPlayTime(m_player)));
}

void QVideoPlayerWidget::OnBtnFast()
{
    if (m_player && (m_playState == Playing || m_playState == Paused))
        Player_Seek(m_player, videolayout::fastTarget(Player_GetPlayTime(m_player), Player_GetDuration(m_player)));
}

// Arrives for each step of a slider drag, so one drag can cause many seeks.
void QVideoPlayerWidget::ProgressValueChange(double fraction)
{
    if (m_player)
        Player_Seek(m_player, videolayout::seekTarget(Player_GetDuration(m_player), fraction));
}

void QVideoPlayerWidget::VolumeValueChange(double fraction)
{
    // Cuts off the decimals: 0.759 becomes 75. While muted the level is just stored, and
    // OnBtnVolume applies it when the sound comes back.
    m_volume = int(fraction * 100);
    if (m_player && !m_playBtnWidget->IsMute())
        Player_SetAudioVolume(m_player, m_volume);
}

// Muting leaves m_volume alone, so unmuting restores the old level. Setting the slider to 0 emits
// nothing, so VolumeValueChange does not overwrite it either.
void QVideoPlayerWidget::OnBtnVolume(bool flag)
{
    if (!m_player)
        return;
    m_mute = flag;
    Player_SetAudioVolume(m_player, flag ? 0 : m_volume);
    m_playBtnWidget->setVolume(flag ? 0.0 : double(m_volume));
}

void QVideoPlayerWidget::SlotOnBtnClose()
{
    if (!m_player || (!Player_HasVideo(m_player) && !Player_HasAudio(m_player)))
        return;
    // Stop comes first: if it fails, the window, the bar and the open file stay as they are.
    if (!Player_Stop(m_player)) {
        qDebug() << "error :---------Stop Fail--------";
        return;
    }
    m_playState = Stopped;
    resetControls();
    Player_Close(m_player);
    // Leads to closeEvent, which calls this slot again, so it has to stand being entered a second
    // time.
    close();
}

void QVideoPlayerWidget::SlotOnBtnMax()
{
    // Maximises by geometry, not by window state, so isFullScreen() stays false and
    // SlotOnBtnNormal needs this saved rectangle to go back.
    m_normalRect = geometry();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int available = screen ? screen->availableGeometry().height() : height();
    setGeometry(0, 0, QApplication::desktop()->geometry().width(), available);
    m_btnMax->hide();
    m_btnNormal->show();
    ResizeVideoWindow();
}

void QVideoPlayerWidget::SlotOnBtnNormal()
{
    setGeometry(m_normalRect);
    m_btnMax->show();
    m_btnNormal->hide();
    if (m_player)
        ResizeVideoWindow();
}

// The window in or out of full screen; the bar floats on its own while full
// screen, along the bottom of the screen, shown while the pointer is there.
void QVideoPlayerWidget::applyWindowMode(bool fullScreen)
{
    if (fullScreen)
        showFullScreen();
    else
        showNormal();
    // The order matters: the flags decide whether barRect answers in window or screen coordinates,
    // and changing them hides the bar, so placing comes next and visibility last.
    m_playBtnWidget->setDialogWindow(fullScreen);
    placeBar();
    m_playBtnWidget->setVisible(!fullScreen);
}

void QVideoPlayerWidget::OnBtnFullScreen()
{
    // Without a picture on show there is nothing to enlarge.
    if (m_videoWidget->isHidden())
        return;
    // Read before applyWindowMode changes the state it depends on; the picture then follows the
    // same target.
    const bool fullScreen = !isFullScreen();
    applyWindowMode(fullScreen);
    if (fullScreen)
        m_videoWidget->showFullScreen();
    else
        m_videoWidget->showNormal();
}

// Follows a change the picture has already made, taking the mode from the picture instead of
// toggling the window.
void QVideoPlayerWidget::repondFullScreen()
{
    m_playBtnWidget->OnBtnFullScreen();
    applyWindowMode(m_videoWidget->isFullScreen());
}

void QVideoPlayerWidget::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    m_pressX = qRound(event->localPos().x());
    m_pressY = qRound(event->localPos().y());
}

void QVideoPlayerWidget::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    const int x = qRound(event->localPos().x());
    const int y = qRound(event->localPos().y());
    // Counts as a click if the pointer is released on the pixel where it was pressed and above the
    // bar, so a drag does not pause the video. With a height of 414 and a bar of 70, y must be
    // below 344.
    if (x == m_pressX && y == m_pressY && y < height() - m_playBtnWidget->height())
        VideoWidgetPress();
}

void QVideoPlayerWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt's default treats a double click as another press, so its release can toggle playback once
    // more.
    QWidget::mouseDoubleClickEvent(event);
}

void QVideoPlayerWidget::mouseMoveEvent(QMouseEvent* event)
{
    QWidget::mouseMoveEvent(event);
    if (!isFullScreen()) {
        m_playBtnWidget->show();
        return;
    }
    // In full screen the bar shows while the pointer is in the strip it covers: below y = 1010 for
    // a height of 1080 and a bar of 70.
    m_playBtnWidget->setVisible(qRound(event->localPos().y()) > height() - m_playBtnWidget->height());
}

QRect QVideoPlayerWidget::barRect() const
{
    const int h = m_playBtnWidget->height();
    if (!m_playBtnWidget->isWindow())
        return QRect(0, height() - h, width(), h);
    // Floating (full screen): the bottom edge of the window's screen, in screen coordinates.
    const QScreen* screen = windowHandle() ? windowHandle()->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : geometry();
    // QRect::bottom() is the last row inside, hence the + 1: on a screen with rows 0 to 1079 a bar
    // of 70 starts at 1010.
    return QRect(area.left(), area.bottom() + 1 - h, area.width(), h);
}

void QVideoPlayerWidget::placeBar()
{
    const QRect bar = barRect();
    // Runs on paints as well as on resizes, so the bar is touched just when it is out of place.
    if (m_playBtnWidget->geometry() != bar)
        m_playBtnWidget->setGeometry(bar);
}

void QVideoPlayerWidget::paintEvent(QPaintEvent* event)
{
    placeBar();
    // Buttons are placed from the right edge inwards: a width of 604 and a close button of 20 give
    // 579. The maximise and normal buttons share one spot, since they replace each other.
    const int closeX = width() - 5 - m_btnClose->width();
    m_btnClose->move(closeX, 2);
    m_btnMax->move(closeX - m_btnMax->width(), 2);
    m_btnNormal->move(closeX - m_btnMax->width(), 2);
    m_btnMin->move(closeX - m_btnMax->width() - m_btnMin->width(), 2);
    QWidget::paintEvent(event);
}

void QVideoPlayerWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const bool fullScreen = isFullScreen();
    // Entering or leaving full screen brings a resize, so the bar is matched to the window's real
    // state here, whoever caused the change.
    m_playBtnWidget->setFullScreenShown(fullScreen);
    m_playBtnWidget->setVisible(!fullScreen);
    ResizeVideoWindow();
    placeBar();
}

// Closing through the window system stops playback in the same way as the close button.
void QVideoPlayerWidget::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    SlotOnBtnClose();
}
