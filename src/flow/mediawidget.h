#pragma once
// The media item inside a chat bubble: a photo fitted into the item, a video
// thumbnail under a play sign, or a voice message with play and stop buttons
// and its time. Its context menu opens the attachment or exports a copy.

#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>
#include <memory>
#include <string>

class QAction;
class QImageButton;
class QLabel;
class QMenu;
class QMovie;
class QTimer;

// The file of an attachment in the backup being read: the backup's folder
// and name ("/" and its hashed name), with a doubled "/" made single.
QString backupFilePath(const std::string& name);

class MediaWidget : public QWidget {
    Q_OBJECT
public:
    enum Type { Photo = 1, Video = 2, Voice = 3 };

    explicit MediaWidget(QWidget* parent = nullptr);
    ~MediaWidget() override;

    // type: 1 photo, 2 video, 3 voice; name: "/" and the attachment's hashed
    // name in the backup (UTF-8); suffix: its extension with the dot, or "".
    void setContent(int type, std::string name, QString suffix);

    // The rectangle a picture of the given size is drawn into when fitted,
    // centred, into an item of the given size (one pixel of margin).
    static QRect fitRect(QSize picture, QSize item);
    // The picture of a BMP image from the media layer (size bytes), when its
    // pixel data are exactly width x height 4-byte pixels within those bytes.
    static std::unique_ptr<QImage> thumbnailFromBmp(const unsigned char* bmp, unsigned size, unsigned width,
                                                    unsigned height);
    // suffix when it is a dot and 1 to 8 letters or digits, else "".
    static QString checkedSuffix(const QString& suffix);
    // "mm:ss" of a time in microseconds; hours are dropped.
    static QString timeText(unsigned long long microseconds);

    // Read-only views for callers and tests.
    int type() const { return m_type; }
    QString filePath() const { return m_filePath; }
    QString suffix() const { return m_suffix; }
    QString picturePath() const { return m_picturePath; }
    const QImage* thumbnail() const { return m_thumbnail.get(); }
    unsigned long long thumbnailSeconds() const { return m_thumbnailSeconds; }
    bool hovered() const { return m_hovered != 0; }
    bool isPlaying() const;
    QString timeLabelText() const;
    bool animationRunning() const;
    QMenu* contextMenu() const { return m_contextMenu; }
    QImageButton* playButton() const { return m_btnVoicePlay; }
    QImageButton* stopButton() const { return m_btnVoiceStop; }

public slots:
    void PlayFinished();
    void PlayMusic();
    void OnOpenAction();
    void OnConvertAction();
    void UpdateTime();
    void setIsCome(bool flag) { m_isCome = flag; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setupVideo();
    void setupVoice();
    void setupPhoto();
    void openVideo();
    void openPhoto();
    void paintPhoto(QPainter& painter);
    void paintVideo(QPainter& painter);
    void showIdle();

    int m_type = -1;
    QString m_filePath;
    QString m_suffix;
    QString m_picturePath;
    std::unique_ptr<QImage> m_thumbnail;  // holds its own pixel copy
    unsigned long long m_thumbnailSeconds = 0;
    QString m_placeholderPath;
    QImage m_photo;      // the photo as drawn, read at the first paint
    QRect m_photoRect;
    bool m_photoFailed = false;
    QString m_playIconPath;
    int m_hovered = 0;
    QMenu* m_contextMenu = nullptr;
    QAction* m_actionExport = nullptr;
    QAction* m_actionOpen = nullptr;
    QImageButton* m_btnVoicePlay = nullptr;
    QImageButton* m_btnVoiceStop = nullptr;
    QLabel* m_labTime = nullptr;
    QLabel* m_labAnimation = nullptr;
    std::unique_ptr<QMovie> m_movieVoice;
    void* m_player = nullptr;
    QTimer* m_playTimer = nullptr;
    bool m_isCome = false;
};
