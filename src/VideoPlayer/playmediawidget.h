#pragma once
// The player window's picture area: black, with the OpenGL surface kept at
// the largest centred rectangle of the video's aspect ratio.

#include "ui_playmediawidget.h"

#include <QRect>
#include <QWidget>

class PlayMediaWidget : public QWidget, public Ui::PlayMediaWidget {
    Q_OBJECT
public:
    explicit PlayMediaWidget(QWidget* parent = nullptr);
    ~PlayMediaWidget() override;

    // Sizes not both positive are ignored.
    void setVideoSize(int width, int height);
    void showNormal();
    void showFullScreen();
    // Any thread: forwards one frame to the surface, which copies it.
    void showImage(unsigned char* data, unsigned int width, unsigned int height, unsigned int stride);
    QRect getVideoRect() const { return m_mediaWidget->geometry(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_videoWidth = 0;
    int m_videoHeight = 0;
};
