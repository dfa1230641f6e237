#pragma once
// Shows one picture file: a still picture as it is, an animated GIF (known by
// its first six bytes) frame by frame with its own delays; laid out at its
// natural size, fitted keeping its aspect ratio, or stretched.

#include <QPixmap>
#include <QTimer>
#include <QWidget>

class QMovie;

enum tagPreviewImageStyle { PreviewNatural = 0, PreviewFit = 1, PreviewStretch = 2 };

class QPreviewImageCtrl : public QWidget {
    Q_OBJECT
public:
    explicit QPreviewImageCtrl(QWidget* parent = nullptr);
    ~QPreviewImageCtrl() override;

    void SetImage(QString path);
    static bool isDynamic(QString path);
    void SetShowStyle(tagPreviewImageStyle style) { m_style = style; }
    void SetEnableDynamic(bool enable) { m_enableDynamic = enable; }
    bool GetEffective() const;
    void GetDrawRect(QRect& rect);

    bool isAnimated() const { return m_animated; }
    bool timerRunning() const { return m_timer.isActive(); }
    int currentFrame() const;
    const QPixmap* picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent* event) override;

private slots:
    void OnTimer();

private:
    bool LoadPreviewImage(QString path);

    QPixmap* m_picture = nullptr;
    QString m_path;
    QTimer m_timer;
    bool m_animated = false;
    tagPreviewImageStyle m_style = PreviewNatural;
    QMovie* m_movie = nullptr;
    bool m_enableDynamic = true;
};
