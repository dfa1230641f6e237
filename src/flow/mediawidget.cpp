/*
 * Shows one photo, video or voice attachment of a chat and lets the user play, open or export it.
 * setContent fixes the type and the file path and prepares what that type needs; painting, mouse
 * and menu handlers then branch on the stored type. Voice items play inside the widget, with a
 * timer that keeps the time label current. Videos go to a separate player window and photos to an
 * outside viewer. Photo pixels are decoded on the first paint, while a video's still picture is
 * taken during setup.
 */
#include "mediawidget.h"

#include "bmp.h"
#include "flowpictures.h"
#include "izelutil.h"
#include "media.h"
#include "messagedialog.h"
#include "qimagewidget.h"
#include "qvideoplayerwidget.h"
#include "runfolder.h"
#include "sha1.h"
#include "skinpath.h"

#include <QAction>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QMovie>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <cstring>

namespace {
const unsigned kInfoAll = 0xFFFFFFFFu;
// How often a playing voice item refreshes its time and checks for the end, so the buttons may
// switch back up to half a second late.
const int kTickMs = 500;
const QRect kVoiceIcon(2, 2, 15, 26);
const QRect kPlaySign(39, 13, 55, 55);
// Play and stop share this spot, so just one of them may be visible at a time.
const QPoint kVoiceButtons(30, 10);
const QRect kVoiceTime(50, 10, 100, 15);
// Opened photos are copied under this name and their suffix.
const char kOpenCopyName[] = "whatsapptem";

uint32_t readLe32(const unsigned char* bytes)
{
    // Built byte by byte, so it works at any alignment and on any byte order. The casts come
    // before the shifts so that a high top byte is not shifted into the sign of an int. Bytes 0,
    // 1, 0, 0 give 256.
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

}  // namespace

QString backupFilePath(const std::string& name)
{
    // The backup folder and the stored name may both bring a slash at the joint: "x/" and "/y"
    // become "x/y".
    QString path = QIZelUtil::s_BackupPath + QString::fromStdString(name);
    return path.replace("//", "/");
}

MediaWidget::MediaWidget(QWidget* parent) : QWidget(parent)
{
    m_contextMenu = new QMenu(this);
    m_actionExport = new QAction("Export to", this);
    m_actionOpen = new QAction("Open", this);
    m_contextMenu->addAction(m_actionOpen);
    m_contextMenu->addAction(m_actionExport);
    // Queued: the menu has finished with its own events before a dialog or a
    // player window of the action runs.
    connect(m_actionOpen, SIGNAL(triggered()), this, SLOT(OnOpenAction()), Qt::QueuedConnection);
    connect(m_actionExport, SIGNAL(triggered()), this, SLOT(OnConvertAction()), Qt::QueuedConnection);
}

MediaWidget::~MediaWidget()
{
    // The player handle is no Qt object and must be released by hand, after the timer that queries
    // it has stopped. Buttons, labels, menu and timer are children and go with the widget.
    if (m_playTimer)
        m_playTimer->stop();
    Player_Release(m_player);
    m_player = nullptr;
}

QRect MediaWidget::fitRect(QSize picture, QSize item)
{
    const int w = picture.width(), h = picture.height();
    // One pixel is left free on each side. A picture of 200 x 100 in an item of 102 x 102 has 100
    // x 100 to fill; it is the wider shape, so it takes the full width, gets height 100 * 100 /
    // 200 = 50, and lands at (1, 26).
    const int A = item.width() - 2, B = item.height() - 2;
    if (w <= 0 || h <= 0 || A <= 0 || B <= 0)
        return QRect(1, 1, qMax(A, 0), qMax(B, 0));
    if (double(w) / h > double(A) / B) {
        // The product is taken in 64 bits because the height of a large picture times the item
        // width could overflow an int.
        const int d = int(qint64(h) * A / w);
        return QRect(1, 1 + (B - d) / 2, A, d);
    }
    const int d = int(qint64(w) * B / h);
    return QRect(1 + (A - d) / 2, 1, d, B);
}

std::unique_ptr<QImage> MediaWidget::thumbnailFromBmp(const unsigned char* bmp, unsigned size, unsigned width,
                                                      unsigned height)
{
    if (!bmp || width == 0 || height == 0 || size < media::kBmpHeaderBytes)
        return nullptr;
    // Computed in 64 bits so that huge dimensions cannot wrap to a small number that matches. A
    // picture of 160 x 120 must announce 76800 bytes.
    const uint64_t expected = uint64_t(width) * height * 4;
    const uint32_t count = readLe32(bmp + media::kBmpPixelBytesOffset);
    // The size was checked against the header above, so this subtraction cannot go below zero.
    // Both tests must pass before the copy loop, which reads exactly expected bytes.
    if (count != expected || size - media::kBmpHeaderBytes < count)
        return nullptr;
    auto image = std::make_unique<QImage>(int(width), int(height), QImage::Format_RGB32);
    const unsigned char* row = bmp + media::kBmpHeaderBytes;
    // Rows are copied in buffer order, the first one to the top. The image owns its pixels
    // afterwards, so the caller may release the source buffer.
    for (unsigned y = 0; y < height; ++y, row += width * 4)
        std::memcpy(image->scanLine(int(y)), row, width * 4);
    return image;
}
QString MediaWidget::checkedSuffix(const QString& suffix)
{
    // The suffix ends file names this item writes: only a dot and what the
    // shared attachment rule accepts, so it cannot name another folder.
    const std::string rule = backupnames::attachmentSuffix("a" + suffix.toStdString());
    // The rule returns the suffix without its dot. A suffix is kept only if it comes back
    // unchanged, so one that lacks the dot or is altered by the rule turns into an empty string.
    return !rule.empty() && suffix == "." + QString::fromStdString(rule) ? suffix : QString();
}

QString MediaWidget::timeText(unsigned long long microseconds)
{
    // Fractions of a second are cut, not rounded: 125900000 gives 2 minutes and 5 seconds, shown
    // as "02:05".
    const unsigned long long minutes = (microseconds / 60000000ULL) % 60;
    const unsigned long long seconds = (microseconds / 1000000ULL) % 60;
    return QString("%1:%2").arg(minutes, 2, 10, QChar('0')).arg(seconds, 2, 10, QChar('0'));
}

// Call it once per item, as setupVoice creates new buttons, a player and a timer each time. For a
// voice item m_isCome must be set before, because the animation is chosen from it here.
void MediaWidget::setContent(int type, std::string name, QString suffix)
{
    m_suffix = checkedSuffix(suffix);
    m_type = type;
    m_filePath = backupFilePath(name);
    if (type == Video)
        setupVideo();
    else if (type == Voice)
        setupVoice();
    else if (type == Photo)
        setupPhoto();
}

void MediaWidget::setupVideo()
{
    setToolTip("Double click to open");
    m_picturePath = skinPath("/image/video.png");
    void* info = Info_Create(kInfoAll);
    Info_Open(info, m_filePath.toUtf8().constData());
    const unsigned long long duration = Info_GetDuration(info);
    const unsigned width = Info_GetVideoWidth(info);
    const unsigned height = Info_GetVideoHeight(info);
    // A third of the running time, in seconds.
    m_thumbnailSeconds = Info_CanSeek(info) ? duration / 3000000ULL : 0;
    // For a clip of 90 seconds the still is taken at second 30. The returned buffer is copied into
    // m_thumbnail before Info_Release. If its size does not match the reported width and height,
    // the thumbnail stays null and only the standard picture is painted.
    const unsigned char* bmp = Info_GetVideoImage(info, m_thumbnailSeconds, 1, 0, 0);
    m_thumbnail = thumbnailFromBmp(bmp, Info_GetVideoImageSize(info), width, height);
    Info_Release(info);
    if (!QFileInfo::exists(m_filePath))
        qDebug() << m_filePath << "--------video-none";
    m_placeholderPath = skinPath("/image/video.png");
}

void MediaWidget::setupVoice()
{
    if (!QFileInfo::exists(m_filePath))
        qDebug() << m_filePath << "--------audio-none";
    setToolTip("Double click to open");
    m_picturePath = skinPath("/image/icon_say.png");
    m_btnVoicePlay = new QImageButton(this);
    m_btnVoicePlay->setBtnImage(skinPath("/image/flow_play.png"));
    m_btnVoiceStop = new QImageButton(this);
    m_btnVoiceStop->setBtnImage(skinPath("/image/btn_stop.png"));
    m_btnVoicePlay->move(kVoiceButtons);
    m_btnVoiceStop->move(kVoiceButtons);
    m_btnVoiceStop->hide();
    m_btnVoicePlay->show();
    m_labTime = new QLabel(this);
    m_labTime->setGeometry(kVoiceTime);
    m_labTime->show();
    m_labAnimation = new QLabel(this);
    m_movieVoice = std::make_unique<QMovie>(skinPath(m_isCome ? "/image/left.gif" : "/image/voice.gif"));
    m_labAnimation->setMovie(m_movieVoice.get());
    m_labAnimation->move(0, 0);
    m_labAnimation->hide();
    // The file is opened now, not at the first play, so that the label can show the full length
    // while the item is idle. The timer made below is not started until PlayMusic.
    m_player = Player_Create(PLAYER_AUDIO);
    Player_Open(m_player, m_filePath.toUtf8().constData());
    m_labTime->setText(timeText(Player_GetDuration(m_player)));
    connect(m_btnVoicePlay, SIGNAL(clicked()), this, SLOT(PlayMusic()));
    connect(m_btnVoiceStop, SIGNAL(clicked()), this, SLOT(PlayFinished()));
    m_playTimer = new QTimer(this);
    connect(m_playTimer, SIGNAL(timeout()), this, SLOT(UpdateTime()));
}

void MediaWidget::setupPhoto()
{
    setToolTip("Double click to open");
    m_picturePath = m_filePath;
    if (!QFileInfo::exists(m_picturePath)) {
        // Only the picture path switches to the substitute; m_filePath keeps naming the
        // attachment, so opening and exporting still test the real file.
        m_picturePath = skinPath("/image/PHOTO.png");
        qDebug() << m_filePath << "---------none";
    }
    m_placeholderPath = skinPath("/image/PHOTO.png");
}

bool MediaWidget::isPlaying() const
{
    // The timer doubles as the playing flag: PlayMusic starts it and showIdle stops it, so
    // playback must not be started or ended without them.
    return m_playTimer && m_playTimer->isActive();
}

QString MediaWidget::timeLabelText() const
{
    return m_labTime ? m_labTime->text() : QString();
}

bool MediaWidget::animationRunning() const
{
    return m_movieVoice && m_movieVoice->state() == QMovie::Running;
}

void MediaWidget::PlayMusic()
{
    // Buttons, label, animation and timer are made together with the player in setupVoice, so this
    // one check stands for all of them.
    if (!m_player)
        return;
    m_btnVoiceStop->show();
    m_btnVoicePlay->hide();
    Player_Play(m_player);
    m_playTimer->start(kTickMs);
    m_labAnimation->show();
    // The animation runs only while the message plays.
    m_movieVoice->start();
}

void MediaWidget::showIdle()
{
    // Changes only the controls; the player and the time label are left to the callers, which have
    // already checked that a player exists.
    m_playTimer->stop();
    m_btnVoiceStop->hide();
    m_btnVoicePlay->show();
    m_labAnimation->hide();
    m_movieVoice->stop();
}

void MediaWidget::UpdateTime()
{
    if (!m_player)
        return;
    const unsigned long long duration = Player_GetDuration(m_player);
    const unsigned long long position = Player_GetPlayTime(m_player);
    if (Player_IsCompleted(m_player)) {
        // At the end of the message the timer stops itself through showIdle, and the label returns
        // to the full length instead of the last position.
        showIdle();
        m_labTime->setText(timeText(duration));
    } else {
        m_labTime->setText(timeText(position));
    }
}

void MediaWidget::PlayFinished()
{
    if (!m_player)
        return;
    Player_Stop(m_player);
    showIdle();
    // The timer is already off, so the label needs this one direct refresh to leave the time of
    // the last tick.
    UpdateTime();
}

void MediaWidget::openVideo()
{
    QVideoPlayerWidget* player = QVideoPlayerWidget::GetPlayer();
    player->PlayVideoFile(m_filePath);
    player->show();
}

void MediaWidget::openPhoto()
{
    // The viewer gets a copy in this run's private folder, never the
    // backup's own file; without a copy nothing is opened (an earlier copy
    // of the same name would show another photo).
    if (!QFileInfo(m_filePath).isFile())
        return;
    const QString copy = runfolder::copyIn(m_filePath, kOpenCopyName + m_suffix);
    if (!copy.isEmpty())
        openUrlOrSay(QUrl::fromLocalFile(copy), QString("No program is set to open the photo \"%1\".").arg(copy));
}

void MediaWidget::OnOpenAction()
{
    if (m_type == Voice)
        PlayMusic();
    else if (m_type == Video)
        openVideo();
    else if (m_type == Photo)
        openPhoto();
}

void MediaWidget::OnConvertAction()
{
    // The dialog belongs to the window, and the chat may be cleared while it
    // is open: the item checks that it still exists before going on.
    QPointer<MediaWidget> self(this);
    const QString folder = QFileDialog::getExistingDirectory(window(), tr("Save To"), QDir::tempPath(),
                                                             QFileDialog::DontUseNativeDialog);
    if (!self || folder.isEmpty())
        return;
    // The stored name gets the checked suffix added, so a file "ab12" with ".jpg" is saved as
    // "ab12.jpg".
    const QString target = folder + "/" + QFileInfo(m_filePath).fileName() + m_suffix;
    qDebug() << "export" << m_filePath << "to" << target;
    if (!QFileInfo(m_filePath).isFile()) {
        showMessage("The attachment is not in the backup.", MessageError);
        return;
    }
    // A copy made earlier is kept as it is, never replaced.
    if (!QFileInfo::exists(target) && !QFile::copy(m_filePath, target)) {
        showMessage(QString("The file \"%1\" could not be written.").arg(target), MessageError);
        return;
    }
    openUrlOrSay(QUrl::fromLocalFile(folder),
                 QString("The attachment was saved to \"%1\". No program is set to open its folder.").arg(target), 0);
}

void MediaWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton)
        m_contextMenu->popup(event->globalPos());
    else if (m_type == Video)
        openVideo();
}

// The empty override keeps the release from reaching the parent widget, which the QWidget default
// would allow by ignoring the event.
void MediaWidget::mouseReleaseEvent(QMouseEvent*) {}

void MediaWidget::mouseDoubleClickEvent(QMouseEvent*)
{
    qDebug() << "double---clicked::" << m_filePath;
    // Video is left out because the first press of the double click has already opened it.
    if (m_type == Voice)
        PlayMusic();
    else if (m_type == Photo)
        openPhoto();
}

void MediaWidget::enterEvent(QEvent*)
{
    if (m_type != Video)
        return;
    // Only the video sign has a separate look under the mouse, so other types skip the repaint.
    m_hovered = 1;
    update();
}

void MediaWidget::leaveEvent(QEvent*)
{
    if (m_type != Video)
        return;
    m_hovered = 0;
    update();
}

void MediaWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_type == Voice)
        painter.drawImage(kVoiceIcon, flowPicture("/image/icon_say.png"));
    else if (m_type == Photo)
        paintPhoto(painter);
    else
        paintVideo(painter);
}

void MediaWidget::paintPhoto(QPainter& painter)
{
    // The photo is read once and kept at the size it is drawn: a camera photo
    // of several megapixels is not decoded again on every paint.
    if (m_photo.isNull() && !m_photoFailed) {
        const QImage full(m_picturePath);
        m_photoFailed = full.isNull();
        if (!m_photoFailed) {
            // The rectangle is worked out once, from the widget size at the first paint, and
            // belongs to the scaled copy: replace both together. It already has the photo's
            // proportions, so the scaling may ignore them.
            m_photoRect = fitRect(full.size(), size());
            m_photo = full.scaled(m_photoRect.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
    }
    if (m_photoFailed)
        painter.drawImage(rect(), flowPicture("/image/PHOTO.png"));
    else
        painter.drawImage(m_photoRect.topLeft(), m_photo);
}

void MediaWidget::paintVideo(QPainter& painter)
{
    const QRect inner(1, 1, width() - 2, height() - 2);
    painter.drawImage(rect(), flowPicture("/image/video.png"));
    painter.drawImage(inner, flowPicture("/image/video.png"));
    // Painted back to front: the standard picture, then the still stretched over it if there is
    // one, then the play sign on top.
    if (m_thumbnail)
        painter.drawImage(inner, *m_thumbnail);
    m_playIconPath = skinPath("/image/video_play.png");
    const QImage sign = flowPicture("/image/video_play.png");
    // The sign picture holds four frames of equal width side by side. At a width of 220 each is 55
    // wide; the normal frame starts at x = 55 and the one under the mouse at 110.
    const int q = sign.width() / 4;
    const int frame = m_hovered ? 2 : 1;
    painter.drawImage(kPlaySign, sign, QRect(frame * q, 0, q, sign.height()));
}
