#include "qflowwidget.h"

#include "flowpictures.h"
#include "izelutil.h"
#include "mediawidget.h"
#include "backupnames.h"
#include "sha1.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <QtMath>

QString QFlowWidget::s_strAppBoundPath;

namespace {
// Insets of the date line and the content inside a bubble: the side of the
// bubble's tail gets two pixels more.
const int kTailInset = 22;
const int kPlainInset = 20;
const int kDateTop = 11;
const int kContentGap = 6;
const int kBottomMargin = 19;
const int kMarkTop = 23;
const int kMarkWidth = 34;
const int kMarkHeight = 33;
const int kIncomingMarkLeft = 193;
const int kOutgoingMarkLeft = 120;
const int kFontPixels = 13;

struct BubbleSlices {
    QImage top, center, bottom;
};

const BubbleSlices& slices(bool incoming)
{
    static const BubbleSlices in{flowPicture("/image/flow/incoming_top.png"),
                                 flowPicture("/image/flow/incoming_center.png"),
                                 flowPicture("/image/flow/incoming_bottom.png")};
    static const BubbleSlices out{flowPicture("/image/flow/outgoing_top.png"),
                                  flowPicture("/image/flow/outgoing_center.png"),
                                  flowPicture("/image/flow/outgoing_bottom.png")};
    return incoming ? in : out;
}

// A message breaks between words, and inside a word only where the word alone
// is wider than the box (a link, a long number), so a person reads whole words.
// Measuring and drawing share this layout, so the bubble fits what is drawn.
qreal layOutMessage(QTextLayout& layout, int width)
{
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

QString messageText(const std::string& text)
{
    return QString::fromStdString(text).replace(QLatin1Char('\n'), QChar::LineSeparator);
}
}  // namespace

QFlowWidget::QFlowWidget(QWidget* parent) : QWidget(parent)
{
    setupUi(this);
    connect(m_check, SIGNAL(stateChanged(int)), this, SLOT(OnCheckChange(int)));
    m_font.setPixelSize(kFontPixels);
    InitAppBoundPath();
    m_check->hide();
}

QFlowWidget::~QFlowWidget()
{
    delete m_media;
    m_media = nullptr;
}

void QFlowWidget::InitAppBoundPath()
{
    if (s_strAppBoundPath.isNull())
        s_strAppBoundPath = QIZelUtil::getResourcePath();
}

QString QFlowWidget::getMadiaPath()
{
    return QString::fromLatin1(backupnames::WHATSAPP_MEDIA_DOMAIN);
}

bool QFlowWidget::isMedia() const
{
    return m_mediaType == MediaPhoto || m_mediaType == MediaVideo || m_mediaType == MediaVoice;
}

void QFlowWidget::SetText(const char* type, const char* text, bool recalc)
{
    const std::string relativePath = text ? text : "";
    m_text = relativePath;
    m_mediaType = type ? (static_cast<unsigned char>(type[0]) & 0x0F) : 0;
    if (recalc)
        ReCalcSize();
    if (!isMedia())
        return;
    const std::string suffix = backupnames::attachmentSuffix(relativePath);
    m_suffix = suffix.empty() ? QString() : "." + QString::fromStdString(suffix);
    m_text = "/" + backupnames::attachmentName(relativePath);
    // The media item is made at the first paint; here only whether there is
    // a file to show decides the bubble's height.
    const QString path = mediaFilePath();
    m_mediaMissing = !QFileInfo(path).isFile();
    if (m_mediaMissing)
        qDebug() << "attachment not in the backup:" << path;
}

QString QFlowWidget::mediaFilePath() const
{
    return backupFilePath(m_text);
}

void QFlowWidget::SetDateTime(const char* dateTime, bool recalc)
{
    m_dateTime = dateTime ? dateTime : "";
    if (recalc)
        ReCalcSize();
}

void QFlowWidget::SetIncoming(bool incoming, bool recalc)
{
    m_incoming = incoming;
    if (recalc)
        ReCalcSize();
}

void QFlowWidget::SetCheck(bool check)
{
    m_check->setCheckState(check ? Qt::Checked : Qt::Unchecked);
}

bool QFlowWidget::GetCheck() const
{
    return m_check->checkState() == Qt::Checked;
}

void QFlowWidget::SetPreviewStyle(unsigned int style)
{
    m_previewStyle = style;
    m_check->setVisible(style & 1u);
}

void QFlowWidget::OnCheckChange(int state)
{
    if (state == Qt::Unchecked)
        emit checkChange(false, this);
    else if (state == Qt::Checked)
        emit checkChange(true, this);
}

void QFlowWidget::ReCalcSize()
{
    const int W = width();
    m_bubbleRect = QRect(0, 0, W, height());
    if (m_incoming)
        m_bubbleRect.setLeft(kIncomingLeft);
    else
        m_bubbleRect.setLeft(qMax(0, W - kBubbleWidth));
    m_bubbleRect.setWidth(kBubbleWidth);
    const int leftInset = m_incoming ? kTailInset : kPlainInset;
    const int rightInset = m_incoming ? kPlainInset : kTailInset;

    // The date is measured in the box it is drawn into, so a date that wraps
    // there makes the bubble taller instead of running into the content.
    m_dateRect = m_bubbleRect.adjusted(leftInset, kDateTop, -rightInset, 0);
    const QFontMetrics metrics(m_font);
    const int dH = metrics
                       .boundingRect(QRect(0, 0, m_dateRect.width(), 0), Qt::TextWordWrap,
                                     QString::fromStdString(m_dateTime))
                       .height();
    m_dateRect.setHeight(dH);

    int cH;
    if (m_mediaType == MediaVoice) {
        cH = kVoiceHeight;
    } else if (m_mediaType == MediaPhoto || m_mediaType == MediaVideo) {
        cH = m_mediaMissing ? kVoiceHeight : kMediaHeight;
    } else {
        QTextLayout layout(messageText(m_text), m_font);
        cH = qCeil(layOutMessage(layout, kContentWidth));
    }
    m_contentRect = QRect(m_bubbleRect.left() + leftInset, kDateTop + dH + kContentGap, kContentWidth, cH);

    m_sized = true;
    const int height = kDateTop + dH + kContentGap + cH + kBottomMargin;
    m_bubbleRect.setBottom(height - 1);
    resize(W, height);
    update();
}

QRect QFlowWidget::missingMarkRect() const
{
    return QRect(m_incoming ? kIncomingMarkLeft : kOutgoingMarkLeft, kMarkTop, kMarkWidth, kMarkHeight);
}

bool QFlowWidget::event(QEvent* event)
{
    // Qt asks each newly shown widget for a later repaint; in a chat of
    // thousands, honouring that for bubbles outside the view would put every
    // one of them on Qt's repaint list, which it walks once per sibling.
    // Such a bubble is painted when it is scrolled into view anyway.
    if (event->type() == QEvent::UpdateLater && visibleRegion().isEmpty())
        return true;
    return QWidget::event(event);
}

void QFlowWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    DrawBubble(&painter);
    DrawContext(&painter);
}

void QFlowWidget::DrawBubble(QPainter* painter)
{
    if (!m_sized)
        return;
    // The slices are drawn at the bubble's width whatever the pictures' own
    // width, so the bubble always holds its content box and insets.
    const BubbleSlices& s = slices(m_incoming);
    const qreal L = m_bubbleRect.left();
    const qreal B = m_bubbleRect.bottom();
    const qreal th = s.top.height();
    const qreal bh = s.bottom.height();
    painter->drawImage(QRectF(L, 0, kBubbleWidth, th), s.top);
    painter->drawImage(QRectF(L, th, kBubbleWidth, B + 1 - th - bh), s.center);
    painter->drawImage(QRectF(L, B + 1 - bh, kBubbleWidth, bh), s.bottom);
}

void QFlowWidget::DrawContext(QPainter* painter)
{
    painter->setFont(m_font);
    painter->drawText(m_dateRect, QString::fromStdString(m_dateTime), QTextOption());
    if (!isMedia()) {
        QTextLayout layout(messageText(m_text), m_font);
        layOutMessage(layout, m_contentRect.width());
        layout.draw(painter, m_contentRect.topLeft());
    } else if (m_mediaMissing) {
        painter->drawImage(missingMarkRect(), flowPicture("/image/Shape_icon.png"));
    } else if (!m_mediaPlaced) {
        placeMedia();
    }
}

void QFlowWidget::placeMedia()
{
    // Made at the first paint, so bubbles never scrolled into view decode no
    // thumbnail and open no player.
    m_mediaPlaced = true;
    m_media = new MediaWidget(this);
    m_media->setIsCome(m_incoming);
    m_media->setGeometry(m_contentRect);
    m_media->setContent(m_mediaType, m_text, m_suffix);
    m_media->show();
}
