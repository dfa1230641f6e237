/*
 * Measures the texts of a widget tree against the room their widgets have now, so sizes and layout
 * must be settled before a call. misfits() walks the tree, works out the text, font and room of
 * each label or button, and hands them to checkRich() or checkPlain(), which append their findings
 * to one list. overlaps() looks at geometry alone. In both, an empty list means nothing was found.
 */
#include "textfit.h"

#include "qimagewidget.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>
#include <QTextDocument>

namespace textfit {

namespace {

QString where(const QWidget* w, const QString& text)
{
    // All three values go in with one arg() call, so a "%1" inside the text is not taken for a
    // placeholder. For the same reason callers fill in their numbers before joining their part to
    // this one.
    return QString("%1 (%2) \"%3\"").arg(w->objectName(), w->metaObject()->className(), text.left(60));
}

// The room a label leaves its text.
QRect textRoom(const QLabel* label)
{
    // The margin comes off all four sides, the indent off the left alone: contents 100 wide with
    // margin 2 and indent 10 leave 86.
    const int m = label->margin();
    QRect room = label->contentsRect().adjusted(m, m, -m, -m);
    if (label->indent() > 0)
        room.adjust(label->indent(), 0, 0, 0);
    return room;
}

void checkRich(const QLabel* label, QStringList& out)
{
    QTextDocument doc;
    doc.setDefaultFont(label->font());
    // A document's default margin would be added to both measures.
    doc.setDocumentMargin(0);
    doc.setHtml(label->text());
    const QRect room = textRoom(label);
    // The ideal width has to be read before setTextWidth() below ties the layout to the room.
    if (!label->wordWrap() && doc.idealWidth() > room.width())
        out << where(label, label->text()) + QString(": %1 wide in %2").arg(doc.idealWidth()).arg(room.width());
    doc.setTextWidth(room.width());
    // The document's height is fractional and gets a pixel of slack: in a room 40 high, 40.6
    // passes and 41.5 is reported.
    if (doc.size().height() > room.height() + 1)
        out << where(label, label->text()) + QString(": %1 high in %2").arg(doc.size().height()).arg(room.height());
}

// Can report one text several times: for each line or word that is too wide, and once more for the
// height.
void checkPlain(const QWidget* w, const QString& text, const QFont& font, const QRect& room, bool wrap, QStringList& out)
{
    const QFontMetrics metrics(font);
    if (!wrap) {
        const QStringList lines = text.split('\n');
        for (const QString& line : lines)
            if (metrics.horizontalAdvance(line) > room.width())
                out << where(w, line) + QString(": %1 wide in %2").arg(metrics.horizontalAdvance(line)).arg(room.width());
        // Leading lies between lines only: three lines of height 15 with leading 1 need 47.
        const int height = lines.size() * metrics.height() + (lines.size() - 1) * metrics.leading();
        if (height > room.height())
            out << where(w, text) + QString(": %1 high in %2").arg(height).arg(room.height());
        return;
    }
    // Wrapping breaks between words, so a single long word can stick out sideways while the height
    // still fits.
    for (const QString& word : text.split(QRegExp("\\s+"), Qt::SkipEmptyParts))
        if (metrics.horizontalAdvance(word) > room.width())
            out << where(w, word) + QString(": a word %1 wide in %2").arg(metrics.horizontalAdvance(word)).arg(room.width());
    const QRect needed = metrics.boundingRect(QRect(0, 0, room.width(), 100000), Qt::TextWordWrap, text);
    if (needed.height() > room.height())
        out << where(w, text) + QString(": %1 high in %2").arg(needed.height()).arg(room.height());
}

}  // namespace

QStringList misfits(QWidget* top)
{
    QStringList out;
    QList<QWidget*> widgets = top->findChildren<QWidget*>();
    // findChildren() gives descendants only, so top is added by hand.
    widgets.prepend(top);
    for (QWidget* w : widgets) {
        // isVisibleTo() asks whether w would show if top did, so this also works on a top not yet
        // shown.
        if (w != top && !w->isVisibleTo(top))
            continue;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            const QString text = label->text();
            // A label with a movie or a pixmap shows that in place of text.
            if (text.isEmpty() || label->movie() || !label->pixmap(Qt::ReturnByValue).isNull())
                continue;
            const bool rich = label->textFormat() == Qt::RichText ||
                              (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
            if (rich)
                checkRich(label, out);
            else
                checkPlain(label, text, label->font(), textRoom(label), label->wordWrap(), out);
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            // Image buttons draw their pictures only; their texts never show.
            if (dynamic_cast<QImageButton*>(button) || dynamic_cast<QTextImageButton*>(button) || button->text().isEmpty())
                continue;
            // Leaves 6 pixels at each side and 2 above and below for the button's edge: 100 x 30
            // gives the text 88 x 26.
            checkPlain(button, button->text(), button->font(), button->rect().adjusted(6, 2, -6, -2), false, out);
        }
    }
    return out;
}

QStringList overlaps(QWidget* parent)
{
    QStringList out;
    QList<QWidget*> shown;
    // Direct children share the parent's coordinates, so their rectangles can be compared as they
    // are.
    for (QWidget* w : parent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (w->isVisibleTo(parent))
            shown << w;
    for (int i = 0; i < shown.size(); ++i) {
        const QRect a = shown[i]->geometry();
        if (!parent->rect().contains(a))
            out << where(shown[i], QString()) + QString(": (%1, %2, %3 x %4) outside %5 x %6")
                       .arg(a.x()).arg(a.y()).arg(a.width()).arg(a.height()).arg(parent->width()).arg(parent->height());
        // Starting at i + 1 reports each pair once. Neighbours that just touch do not count: one
        // at x 0 and 10 wide does not intersect one at x 10.
        for (int j = i + 1; j < shown.size(); ++j)
            if (a.intersects(shown[j]->geometry()))
                out << where(shown[i], QString()) + " overlaps " + where(shown[j], QString());
    }
    return out;
}

}  // namespace textfit
