#pragma once
// The video player's control bar: time text, back / play-pause / forward,
// mute and volume, full screen, and the progress slider along the top edge.

#include "ui_qvideoplayerbtnwidget.h"

#include <QPixmap>
#include <QWidget>

class QVideoPlayerBtnWidget : public QWidget, public Ui::QVideoPlayerBtnWidget {
    Q_OBJECT
public:
    explicit QVideoPlayerBtnWidget(QWidget* parent = nullptr);
    ~QVideoPlayerBtnWidget() override;

    void setVolume(double v);
    void setProcessValue(double fraction);
    void setTimeLabel(QString text);
    void VideoFinished();
    void VideoBeginPlay(bool playing);
    bool IsMute() const { return m_btnVolume->isHidden(); }
    void setProcessEnabledChange(bool) {}
    void setBtnScreenEnable(bool enable);
    void setDialogWindow(bool dialog);
    // Shows the full-screen pair as the window's real state says.
    void setFullScreenShown(bool fullScreen);
    bool isFullScreenShown() const { return m_btnFullScreen->isHidden(); }
    bool getBtnPlayHide() const { return m_btnPlay->isHidden(); }
    void setHiddenAbout(bool hide);

signals:
    void emitBtnFullScreen();
    void emitBtnFast();
    void emitBtnBack();
    void emitBtnPlay();
    void emitBtnPause();
    void emitBtnVolume(bool mute);
    void sendProgressValue(double fraction);
    void sendVolumeValue(double fraction);
    void emitBtnNextVideo();
    void emitBtnPreVideo();

public slots:
    void OnBtnPalyOrPause();
    void OnBtnMute();
    void OnBtnFullScreen();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void InitBtn();
    void InitConnect();
    void resetTimeLabel(const QString& text);

    QPixmap* m_footPixmap = nullptr;
    bool m_dialogWindow = false;
};
