// The stops of the screenshot tour. Pages are shown at the size the main
// window gives them; dialogs at their own fixed size.
#include "tour.h"

#include "aboutdialog.h"
#include "linkioswidget.h"
#include "mediagen.h"
#include "messagedialog.h"
#include "nonedatawidget.h"
#include "processbar.h"
#include "qimagedialog.h"
#include "qmessagedlg.h"
#include "qpreviewimagectrl.h"
#include "qvideoplayerbtnwidget.h"
#include "qvideoplayerwidget.h"
#include "qwindowtitle.h"
#include "skinpath.h"
#include "tipsanswerwidget.h"
#include "tipswidget.h"
#include "widgetfortip.h"

#include <QCursor>
#include <QImage>
#include <QScreen>
#include <QScrollBar>
#include <memory>

namespace screenshots {

namespace {

// The room the main window gives a page.
const QSize kPageSize(960, 440);

// Builds a parentless page at kPageSize and hands it to the caller, so the page is destroyed when
// the stop returns. A stop that needs more height resizes it again before the first save shows it.
template <typename W>
std::unique_ptr<W> page()
{
    auto widget = std::make_unique<W>(nullptr);
    widget->resize(kPageSize);
    return widget;
}

void connecting(Tour& tour)
{
    auto idle = page<LinkiOSWidget>();
    tour.save("connecting-idle", idle.get());
    // The busy state is set on a fresh page, so nothing carries over from the idle picture.
    auto busy = page<LinkiOSWidget>();
    busy->resize(kPageSize.width(), 560);
    busy->setConnecting(true);
    busy->setProcess(42);
    tour.save("connecting-backup", busy.get());
}

void noData(Tour& tour)
{
    auto none = page<NoneDataWidget>();
    tour.save("no-data", none.get());
}

void questions(Tour& tour)
{
    auto tips = page<WidgetforTip>();
    tips->resize(kPageSize.width(), 600);
    tour.save("questions", tips.get());
    // The list belongs to the page, so the pointer is good only as long as tips lives.
    TipsWidget* list = tips->findChild<TipsWidget*>();
    const QList<TipsAnswerWidget*> answers = list->answerRows();
    for (int i = 0; i < answers.size(); ++i) {
        answers[i]->m_btnExpand->click();
        // Gives posted layout events time to be handled before the row's position is read below.
        Tour::wait(50);
        list->ensureWidgetVisible(answers[i], 0, 0);
        // Overrides the scroll position just set, aiming to put the row's top 30 pixels below the
        // top of the view. The bar clamps the value: a row at y 200 asks for 170, one at y 10 asks
        // for -20 and stops at the bar's minimum.
        list->verticalScrollBar()->setValue(answers[i]->y() - 30);
        // Numbers start at 1 and are padded to two digits, so the files sort in page order: i = 0
        // gives questions-answer-01, i = 11 gives questions-answer-12.
        tour.save(QString("questions-answer-%1").arg(i + 1, 2, 10, QChar('0')), tips.get());
        // Folded again so that this answer's height does not push down the rows pictured after it.
        answers[i]->m_btnShrink->click();
    }
}

void about(Tour& tour)
{
    AboutDialog box;
    tour.save("about", &box);
}

void messages(Tour& tour)
{
    const struct {
        const char* name;
        int kind;
        const char* text;
    } kinds[] = {
        {"message-error", MessageError, "No data to recover! Please select the item(s) you want to recover!"},
        {"message-encrypted", MessageEncrypted, ""},
        {"message-no-data", MessageNoData, "There is no data in this backup."},
        {"message-plain", 0, "The export has finished."},
    };
    for (const auto& k : kinds) {
        // A new box for each entry, so no text or kind set for one reaches the next. Tour::save
        // uses show(), not exec(), so no modal loop has to be ended by a click.
        MessageDialog box;
        box.setText(k.text, k.kind);
        tour.save(k.name, &box);
    }
}

void skinnedMessages(Tour& tour)
{
    // The style is a set of flags joined with |: the icon flag in every entry, then a kind and a
    // choice of buttons where the entry wants them.
    const struct {
        const char* name;
        unsigned style;
        const char* text;
    } kinds[] = {
        {"skinned-plain", MsgStyleIcon, "The chats were exported to the folder you chose."},
        {"skinned-warning", MsgStyleIcon | MsgStyleWarning | MsgStyleOkCancel,
         "The device was removed during the backup.\nConnect it again to go on?"},
        {"skinned-success", MsgStyleIcon | MsgStyleSuccess, "The backup of the device is complete."},
        {"skinned-error", MsgStyleIcon | MsgStyleError | MsgStyleYesNo,
         "The export file could not be written.\nTry another folder?"},
        {"skinned-restart", MsgStyleIcon | MsgStyleWarning | MsgStyleRestart,
         "The device needs a restart\nbefore it can be backed up."},
    };
    for (const auto& k : kinds) {
        QMessageDlg box;
        box.SetTitle("Chatmend");
        box.SetMessage(k.text);
        box.SetMessageStyle(k.style);
        tour.save(k.name, &box);
    }
}

void titleBar(Tour& tour)
{
    QWindowTitle bar(nullptr);
    bar.setBackgroundImage(skinPath("/image/title.png"));
    // Only the width is chosen here; the height is whatever the bar has once its background is
    // set.
    bar.resize(626, bar.height());
    tour.save("title-bar", &bar);
}

void controlBar(Tour& tour)
{
    // On the player's black, as the window shows it.
    QWidget holder;
    holder.setPalette(QPalette(QColor(0, 0, 0)));
    // Declared after holder so that it is destroyed first and leaves its parent. In the other
    // order holder's destructor would delete this stack object as its child.
    QVideoPlayerBtnWidget bar(&holder);
    bar.resize(760, bar.height());
    holder.resize(bar.size());
    bar.setProcessValue(0.4);
    bar.setTimeLabel("00:00:00 / 00:00:00");
    tour.save("control-bar", &holder);
    // The same bar is driven on into a second state for the next picture; no media file is
    // involved.
    bar.VideoBeginPlay(true);
    bar.OnBtnMute();
    bar.setBtnScreenEnable(false);
    tour.save("control-bar-playing-muted", &holder);
}

void pictureViewers(Tour& tour)
{
    const QString photo = tour.scratch("photo.jpg");
    // A picture with detail, as a chat's photos are, so the preview shows how it scales.
    mediagen::scene(480, 320, 0x3a7bd5, "Friday dinner").save(photo, "JPG");
    QPreviewImageCtrl preview;
    // Smaller than the 480 by 320 picture both ways and of another shape, so fitting has to scale:
    // the width ratio 360/480 = 0.75 is tighter than the height ratio 260/320 = 0.81.
    preview.resize(360, 260);
    preview.SetShowStyle(PreviewFit);
    preview.SetImage(photo);
    tour.save("picture-preview", &preview);
    QImageDialog dialog;
    dialog.SetImageBackgroud(skinPath("/image/BG_10.png"));
    tour.save("image-dialog", &dialog);
}

// Takes one player window through windowed, full-screen, restored and small-clip states. A check
// that fails is noted with tour.fail and the stop goes on; only clips that cannot be made end it
// early.
void player(Tour& tour)
{
    const QString clip = tour.scratch("clip.mp4");
    mediagen::VideoSpec spec;
    spec.width = 640;
    spec.height = 360;
    // The fixed waits up to the second PlayVideoFile add up to about 12 s, so a clip of 30 s is
    // long enough not to end before the pictures are taken.
    spec.seconds = 30;
    spec.withAudio = false;
    spec.rgb = 0x3a7bd5;
    spec.numbered = true;
    const QString small = tour.scratch("small.mp4");
    mediagen::VideoSpec smallSpec;
    smallSpec.seconds = 30;
    std::string error;
    // The second clip is not tried once the first has failed, so error still describes the first
    // failure.
    if (!mediagen::writeVideoClip(clip.toStdString(), spec, &error)
        || !mediagen::writeVideoClip(small.toStdString(), smallSpec, &error)) {
        tour.fail("player: cannot make the clips: " + QString::fromStdString(error));
        return;
    }
    QVideoPlayerWidget* window = QVideoPlayerWidget::GetPlayer();
    window->PlayVideoFile(clip);
    Tour::waitShown(window);
    Tour::wait(1500);
    tour.save("player-playing", window);
    // A player that stalls shows one picture for ever.
    QVideoShowWidget* surface = window->m_videoWidget->m_mediaWidget;
    // Grabs the video surface alone, so a moving time label or progress bar outside it cannot make
    // two pictures of a stalled video differ.
    const QImage before = surface->grabFramebuffer();
    Tour::wait(5000);
    tour.save("player-playing-5s-later", window);
    if (surface->grabFramebuffer() == before)
        tour.fail("player: the picture is the same 5 s later");

    window->m_playBtnWidget->m_btnFullScreen->click();
    Tour::wait(1500);
    if (!window->isFullScreen())
        tour.fail("player: full screen did not happen");
    // The bar shows while the pointer is over the bottom strip.
    const QRect screen = window->screen()->geometry();
    // Moves to the centre first, so that the next call is a real move into the strip even if the
    // pointer already rested there.
    QCursor::setPos(screen.center());
    Tour::wait(300);
    // bottom() is the last pixel row, not the height: on a screen of 1080 rows starting at 0 it is
    // 1079, and the pointer goes to 1069.
    QCursor::setPos(screen.center().x(), screen.bottom() - 10);
    Tour::wait(800);
    tour.saveScreen("player-full-screen");
    window->m_playBtnWidget->m_btnNormalScreen->click();
    Tour::wait(1500);
    if (window->isFullScreen())
        tour.fail("player: the restore button did not leave full screen");
    tour.save("player-restored", window);

    // A clip smaller than the control bar still gets the bar's whole layout.
    window->PlayVideoFile(small);
    Tour::wait(1500);
    tour.save("player-small-clip", window);
    window->close();
}

}  // namespace

// Declared outside the unnamed namespace so that it links to the definition in the other source
// file.
void mainWindow(Tour& tour);  // windowstops.cpp

const std::vector<Stop>& stops()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The stops run in this order.
    static const std::vector<Stop> table = {
        {"connecting page", connecting},
        {"no-data page", noData},
        {"questions page", questions},
        {"About box", about},
        {"message box kinds", messages},
        {"skinned message kinds", skinnedMessages},
        {"title bar", titleBar},
        {"control bar", controlBar},
        {"picture viewers", pictureViewers},
        {"video player", player},
        {"main window", mainWindow},
    };
    return table;
}

}  // namespace screenshots
