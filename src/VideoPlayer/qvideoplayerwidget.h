#pragma once
// The program's one video player window: plays a file through the media
// layer, shows its pictures on the OpenGL surface and drives the control bar.

#include "ui_qvideoplayerwidget.h"

#include <QRect>
#include <QString>
#include <QWidget>

class QTimer;

// The frame handler given to the media layer; runs on its decoding thread.
unsigned int VideoFrameLoops(void* user, void* frame);

class QVideoPlayerWidget : public QWidget, public Ui::QVideoPlayerWidget {
    Q_OBJECT
public:
    enum PlayState { NothingPlayed = 0, Playing = 1, Paused = 2, Ended = 3, Stopped = 4, Failed = 5 };

    // The one window, created without parent on first use; it stops its
    // media and goes when the application quits.
    static QVideoPlayerWidget* GetPlayer();

    explicit QVideoPlayerWidget(QWidget* parent = nullptr);
    ~QVideoPlayerWidget() override;

    void PlayVideoFile(const QString& path);
    void ResizeWIndow();
    void ResizeVideoWindow();
    void InitPlayer();
    void InitConnect();
    void InitPlayerView();
    void InitButton() {}
    void SetVideoTitle(const QString& title) { setWindowTitle(title); }
    unsigned int DrawVideoFrame(void* frame);

    // For tests and diagnostics.
    int playState() const { return m_playState; }
    bool isTimeTimerActive() const;
    bool isScreenTimerActive() const;
    void* playerHandle() const { return m_player; }
    int volume() const { return m_volume; }
    bool isMuted() const { return m_mute; }

protected slots:
    void SlotOnBtnClose();
    void SlotOnBtnMax();
    void SlotOnBtnMin() { showMinimized(); }
    void SlotOnBtnNormal();
    void UpdateTime();
    void UpdataScreen();
    void OnBtnFullScreen();
    void OnBtnFast();
    void OnBtnBack();
    void OnBtnPause();
    void OnBtnPlay();
    void OnBtnVolume(bool flag);
    void ProgressValueChange(double fraction);
    void VolumeValueChange(double fraction);
    void ShowPlayBtn(bool flag) { m_playBtnWidget->setVisible(flag); }
    void repondFullScreen();
    void VideoWidgetPress();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void startPlaying(bool showPicture);
    void pausePlaying(bool updateBar);
    // Leaves full screen, hides the picture and resets the bar: at the end, on close, on a failed open.
    void resetControls();
    void leaveFullScreen();
    void applyWindowMode(bool fullScreen);
    // Where the control bar goes: along the window's bottom, or while it
    // floats in full screen, along the bottom of the screen.
    QRect barRect() const;
    void placeBar();
    static void destroyPlayer();

    static bool s_hasInstall;
    static QVideoPlayerWidget* s_playerWidget;
    static bool s_resizeVideo;

    QRect m_normalRect;
    void* m_player = nullptr;
    QTimer* m_timeTimer = nullptr;
    QTimer* m_screenTimer = nullptr;
    int m_volume = 50;
    int m_playState = NothingPlayed;
    bool m_mute = false;
    int m_pressX = 0;
    int m_pressY = 0;
};
