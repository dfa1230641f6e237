#pragma once
// One speech bubble of the chat view: the date line on top and, below it, the
// message text or the media item of a photo, video or voice message. Received
// messages stand at the left of the widget, sent ones at its right.

#include "ui_qflowwidget.h"

#include <QFont>
#include <QRect>
#include <QString>
#include <QWidget>
#include <string>

class MediaWidget;

class QFlowWidget : public QWidget, private Ui::QFlowWidget {
    Q_OBJECT
public:
    // The media kinds read from a message's type text.
    enum MediaType { MediaPhoto = 1, MediaVideo = 2, MediaVoice = 3 };

    // Geometry of every bubble, in pixels: the content box is 132 wide and
    // the insets around it make the drawn bubble 174 wide.
    static constexpr int kContentWidth = 132;
    static constexpr int kBubbleWidth = 174;
    static constexpr int kIncomingLeft = 10;
    static constexpr int kMediaHeight = 80;
    static constexpr int kVoiceHeight = 28;

    explicit QFlowWidget(QWidget* parent = nullptr);
    ~QFlowWidget() override;

    // type: the message's type text (its first character's low four bits pick
    // the media kind); text: the shown text, or the attachment's relative path.
    void SetText(const char* type, const char* text, bool recalc);
    std::string GetText() const { return m_text; }
    void SetDateTime(const char* dateTime, bool recalc);
    std::string GetDateTime() const { return m_dateTime; }
    void SetIncoming(bool incoming, bool recalc);
    bool GetIncoming() const { return m_incoming; }
    void SetCheck(bool check);
    bool GetCheck() const;
    void SetData(void* data) { m_data = data; }
    void* GetData() const { return m_data; }
    // Bit 0 shows the check box.
    void SetPreviewStyle(unsigned int style);

    void ReCalcSize();

    static void InitAppBoundPath();
    static QString getMadiaPath();

    // Read-only views for callers and tests.
    int mediaType() const { return m_mediaType; }
    QString suffix() const { return m_suffix; }
    bool mediaMissing() const { return m_mediaMissing; }
    MediaWidget* media() const { return m_media; }
    QRect bubbleRect() const { return m_bubbleRect; }
    QRect dateRect() const { return m_dateRect; }
    QRect contentRect() const { return m_contentRect; }
    // Where the mark of a missing attachment is drawn.
    QRect missingMarkRect() const;
    // The attachment's file in the backup being read.
    QString mediaFilePath() const;

signals:
    void checkChange(bool checkState, QFlowWidget* widget);

protected slots:
    void OnCheckChange(int state);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void DrawBubble(QPainter* painter);
    void DrawContext(QPainter* painter);
    void DrawFrameEdge(QPainter*) {}

private:
    bool isMedia() const;
    void placeMedia();

    std::string m_text;
    std::string m_dateTime;
    QString m_suffix;
    int m_mediaType = 0;
    bool m_incoming = false;
    void* m_data = nullptr;
    unsigned int m_previewStyle = 0;
    bool m_sized = false;
    QRect m_bubbleRect;
    QRect m_dateRect;
    QRect m_contentRect;
    QFont m_font;
    MediaWidget* m_media = nullptr;
    bool m_mediaPlaced = false;
    bool m_mediaMissing = false;

    static QString s_strAppBoundPath;
};
