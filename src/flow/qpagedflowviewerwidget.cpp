/*
 * Keeps a whole list of chat items but makes bubbles only for the page in view. The items own the
 * data; the flow view's bubbles are built from them and carry the item's address, so a bubble has
 * to go before its item. Adding or deleting an item also shifts the bubbles, so that the page
 * keeps showing its own stretch of the list. A check change runs from a bubble through the flow
 * view to SetItemCheck, which updates the item, the tally in m_checks and the summary check box.
 */
#include "qpagedflowviewerwidget.h"

#include "qflowviewerwidget.h"
#include "scrollbar.h"
#include "skinpath.h"

#include <QPainter>

#include <algorithm>

QPagedFlowViewerWidget::QPagedFlowViewerWidget(QWidget* parent) : QWidget(parent)
{
    // setupUi comes first: InitControls and the connections use the widgets it creates.
    setupUi(this);
    InitControls();
    connect(m_flowView, SIGNAL(checkItemChange(int, bool)), this, SLOT(OnCheckItemChange(int, bool)));
    connect(m_btnPrev, SIGNAL(clicked()), this, SLOT(OnClickBtnPrev()));
    connect(m_btnNext, SIGNAL(clicked()), this, SLOT(OnClickBtnNext()));
    connect(m_btnGo, SIGNAL(clicked()), this, SLOT(OnClickBtnGo()));
    // setCheckState does not emit clicked, so the code below can make this box mirror the tally
    // without starting SetCheckAll.
    connect(m_check, SIGNAL(clicked()), this, SLOT(OnClickCheck()));
    // The page controls are complete but not offered.
    m_check->hide();
    m_btnPrev->hide();
    m_label->hide();
    m_btnNext->hide();
    m_edit->hide();
    m_btnGo->hide();
}

// Members are destroyed before the QWidget base deletes its children, so without this call the
// items would be gone while bubbles still pointed to them.
QPagedFlowViewerWidget::~QPagedFlowViewerWidget()
{
    // The bubbles hold their items' addresses: they go first.
    m_flowView->ClearItems();
}

bool QPagedFlowViewerWidget::InitControls()
{
    m_check->hide();
    // White behind the bubbles through the palette: a style sheet here would
    // be matched against every bubble of the page as it is shown.
    QPalette white = m_scrollArea->palette();
    white.setColor(QPalette::Window, Qt::white);
    m_scrollArea->setPalette(white);
    m_scrollArea->setFrameStyle(0);
    // Made without a parent because setVerticalScrollBar hands it to the scroll area, which then
    // owns it.
    ScrollBar* bar = new ScrollBar();
    bar->setImageBackground(skinPath("/image/1_3_1_13.png"));
    bar->setImageTop(skinPath("/image/bar_scroll.png"));
    m_scrollArea->setVerticalScrollBar(bar);
    bar->setStyleSheet("QScrollBar:vertical {width: 12px;}");
    return true;
}

int QPagedFlowViewerWidget::pageCount() const
{
    const int count = GetItemCount();
    // A part-filled last page counts: 250 items at 100 a page give 2 + 1 = 3 pages, and an empty
    // list gives 0. m_pageSize must not be 0.
    return count / m_pageSize + (count % m_pageSize ? 1 : 0);
}

bool QPagedFlowViewerWidget::onCurrentPage(int position) const
{
    return position >= pageStart() && position < pageStart() + m_pageSize;
}

void QPagedFlowViewerWidget::appendBubble(int position)
{
    FlowItem* item = m_items[position].get();
    // The bubble's data pointer is the FlowItem itself, not the caller's item->data. Index -1 is
    // no position, so the flow view appends.
    m_flowView->AddItem(item->type.c_str(), item->text.c_str(), item->dateTime.c_str(), item->incoming,
                        item->check, item, -1);
}

// An item inserted before the page moves the page's items one place on: the
// previous page's last item comes first, the page's last goes to the next.
void QPagedFlowViewerWidget::shiftPageDown()
{
    // Only a full page loses its last bubble; a shorter one has room for one more.
    if (m_flowView->GetItemCount() >= m_pageSize)
        m_flowView->DeleteItem(m_pageSize - 1);
    // The new item is already in the list: with the page starting at 100 and an insertion at 5,
    // the item that was at 99 is now at 100 and becomes bubble 0.
    FlowItem* first = m_items[pageStart()].get();
    m_flowView->AddItem(first->type.c_str(), first->text.c_str(), first->dateTime.c_str(), first->incoming,
                        first->check, first, 0);
}

int QPagedFlowViewerWidget::AddItem(const char* text, const char* type, const char* dateTime, bool incoming,
                                    bool check, void* data, int index)
{
    const bool insert = IsValid(index);
    const int position = insert ? index : GetItemCount();
    auto item = std::make_unique<FlowItem>();
    item->incoming = incoming;
    item->text = text ? text : "";
    item->dateTime = dateTime ? dateTime : "";
    item->type = type ? type : "";
    item->check = check;
    item->data = data;
    // Taken before the move, which leaves item null. Each FlowItem has its own heap block, so the
    // address holds when the vector grows or shifts.
    FlowItem* added = item.get();
    m_items.insert(m_items.begin() + position, std::move(item));

    // The item is in the list with its check set before its bubble is made: checking the bubble's
    // box reports back to SetItemCheck, which finds the same value and leaves the tally alone.
    // InitRef below then counts the item once.
    if (onCurrentPage(position)) {
        int bubblePosition = -1;
        bool show = true;
        if (insert) {
            if (m_flowView->GetItemCount() >= m_pageSize)
                m_flowView->DeleteItem(m_pageSize - 1);
            // On a page starting at 200, with 100 items to a page, list position 205 becomes
            // bubble 5.
            bubblePosition = position % m_pageSize;
        } else {
            show = m_flowView->GetItemCount() < m_pageSize;
        }
        if (show)
            m_flowView->AddItem(added->type.c_str(), added->text.c_str(), added->dateTime.c_str(), incoming, check,
                                added, bubblePosition);
    } else if (insert && position < pageStart() && m_flowView->GetItemCount() > 0) {
        shiftPageDown();
    }
    InitRef(check);
    m_check->setCheckState(GetRef());
    emit checkItemAdd(check);
    RedrawByData();
    return position;
}

void QPagedFlowViewerWidget::AppendItems(int count, const std::function<void(FlowItem&)>& fill)
{
    // A negative count is taken as 0; cast to size_t it would ask for a huge reserve.
    m_items.reserve(m_items.size() + size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        const int position = GetItemCount();
        m_items.push_back(std::make_unique<FlowItem>());
        fill(*m_items.back());
        if (onCurrentPage(position) && m_flowView->GetItemCount() < m_pageSize)
            appendBubble(position);
        bool check = m_items.back()->check;
        InitRef(check);
        emit checkItemAdd(check);
    }
    m_check->setCheckState(GetRef());
    RedrawByData();
}

void QPagedFlowViewerWidget::DeleteItem(int index)
{
    if (m_items.empty())
        return;
    const int position = IsValid(index) ? index : GetItemCount() - 1;
    // Copied because the item is erased before checkItemDel is emitted.
    bool check = m_items[position]->check;
    DelRef(check);
    m_check->setCheckState(GetRef());
    const bool shown = onCurrentPage(position);
    // An item before the page moves the page's items one place back: the
    // first of them goes to the previous page.
    const bool before = position < pageStart() && m_flowView->GetItemCount() > 0;
    // The bubble goes before its item.
    if (shown)
        m_flowView->DeleteItem(position - pageStart());
    else if (before)
        m_flowView->DeleteItem(0);
    m_items.erase(m_items.begin() + position);
    if (shown || before) {
        // The removed bubble left room at the page's end. With the page starting at 100 and 250
        // items, deleting item 5 leaves 99 bubbles, so next is 199, the former item 200. On the
        // last page next equals the item count and nothing is appended.
        const int next = pageStart() + m_flowView->GetItemCount();
        if (IsValid(next))
            appendBubble(next);
    }
    emit checkItemDel(check);
    RedrawByData();
}

void QPagedFlowViewerWidget::ClearItems()
{
    ResetRef();
    m_flowView->ClearItems();
    m_items.clear();
    m_shownChat = nullptr;
    emit checkItemClear();
    RedrawByData();
}

void QPagedFlowViewerWidget::Reset()
{
    // ClearItems resets the tally but does not set this box.
    m_check->setCheckState(Qt::Unchecked);
    ClearItems();
}

void QPagedFlowViewerWidget::ChangePage(int page)
{
    curPage = page;
    // This brings curPage into range before RedrawItem draws the page.
    RedrawByData();
    RedrawItem();
}

void QPagedFlowViewerWidget::RedrawByData()
{
    const int pages = pageCount();
    // With no items pages is 0: curPage becomes -1 here and the next test brings it back to 0.
    if (curPage >= pages)
        curPage = pages - 1;
    if (curPage < 1)
        curPage = 0;
    m_edit->setText(QString::number(curPage + 1));
    m_label->setText(QString("%1/%2").arg(curPage + 1).arg(pages));
}

void QPagedFlowViewerWidget::RedrawItem()
{
    m_flowView->ClearItems();
    const int end = qMin(pageStart() + m_pageSize, GetItemCount());
    for (int position = pageStart(); position < end; ++position)
        appendBubble(position);
}

FlowItem* QPagedFlowViewerWidget::GetItem(int index) const
{
    return IsValid(index) ? m_items[index].get() : nullptr;
}

std::string QPagedFlowViewerWidget::GetItemText(int index) const
{
    return IsValid(index) ? m_items[index]->text : std::string();
}

void QPagedFlowViewerWidget::SetItemText(int index, const char* text)
{
    // A null text leaves the item as it was, whereas AddItem turns null into an empty text.
    if (IsValid(index) && text)
        m_items[index]->text = text;
}

std::string QPagedFlowViewerWidget::GetItemDateTime(int index) const
{
    return IsValid(index) ? m_items[index]->dateTime : std::string();
}

void QPagedFlowViewerWidget::SetItemDateTime(int index, const char* dateTime)
{
    if (IsValid(index) && dateTime)
        m_items[index]->dateTime = dateTime;
}

void* QPagedFlowViewerWidget::GetItemData(int index) const
{
    return IsValid(index) ? m_items[index]->data : nullptr;
}

void QPagedFlowViewerWidget::SetItemData(int index, void* data)
{
    if (IsValid(index))
        m_items[index]->data = data;
}

bool QPagedFlowViewerWidget::GetItemIncoming(int index) const
{
    return IsValid(index) && m_items[index]->incoming;
}

void QPagedFlowViewerWidget::SetItemIncoming(int index, bool incoming)
{
    if (IsValid(index))
        m_items[index]->incoming = incoming;
}

bool QPagedFlowViewerWidget::GetItemCheck(int index) const
{
    return IsValid(index) && m_items[index]->check;
}

void QPagedFlowViewerWidget::SetItemCheck(int index, bool check)
{
    // Only a real change moves the tally and is announced, so a bubble reporting a value its item
    // already has is not counted twice.
    if (IsValid(index) && m_items[index]->check != check) {
        FlowItem* item = m_items[index].get();
        item->check = check;
        MoveRef(check);
        m_check->setCheckState(GetRef());
        emit checkItemChange(item, check);
        return;
    }
    m_check->setCheckState(GetRef());
}

Qt::CheckState QPagedFlowViewerWidget::GetCheckAll() const
{
    return m_check->checkState();
}

void QPagedFlowViewerWidget::SetCheckAll(Qt::CheckState state)
{
    m_check->setCheckState(state);
    const int bubbles = m_flowView->GetItemCount();
    // The tally is rebuilt from nothing, one InitRef per item.
    ResetRef();
    bool flag = state != Qt::Unchecked;
    for (int i = 0; i < GetItemCount(); ++i) {
        InitRef(flag);
        // Set before the bubble, whose report then finds no change in SetItemCheck.
        m_items[i]->check = flag;
        if (bubbles > 0 && onCurrentPage(i))
            m_flowView->SetItemCheck(i % m_pageSize, flag);
    }
    emit checkItemCheckall(state);
}

void QPagedFlowViewerWidget::ResetRef() { m_checks.reset(); }
void QPagedFlowViewerWidget::InitRef(bool& check) { m_checks.add(check); }
void QPagedFlowViewerWidget::DelRef(bool& check) { m_checks.remove(check); }
void QPagedFlowViewerWidget::MoveRef(bool& check) { m_checks.toggled(check); }

Qt::CheckState QPagedFlowViewerWidget::GetRef()
{
    if (m_checks.all())
        return Qt::Checked;
    return m_checks.none() ? Qt::Unchecked : Qt::PartiallyChecked;
}

void QPagedFlowViewerWidget::OnCheckItemChange(int index, bool check)
{
    // The flow view counts from the top of the page: bubble 5 of a page starting at 200 is item
    // 205.
    SetItemCheck(pageStart() + index, check);
}

void QPagedFlowViewerWidget::OnClickBtnPrev()
{
    if (curPage < 1)
        return;
    ChangePage(curPage - 1);
}

void QPagedFlowViewerWidget::OnClickBtnNext()
{
    if (curPage >= pageCount() - 1)
        return;
    ChangePage(curPage + 1);
}

void QPagedFlowViewerWidget::OnClickBtnGo()
{
    bool ok = false;
    const int n = m_edit->text().toInt(&ok, 10);
    if (!ok || curPage == n - 1)
        return;
    // The edit field counts pages from 1. ChangePage limits the result: 99 typed with 3 pages asks
    // for page index 98 and shows index 2.
    ChangePage(n - 1);
}

void QPagedFlowViewerWidget::OnClickCheck()
{
    // A three-state box goes from unchecked to partly checked on a click; that is raised to
    // checked, so a click means all or none.
    if (m_check->checkState() == Qt::PartiallyChecked)
        m_check->setCheckState(Qt::Checked);
    SetCheckAll(m_check->checkState());
}

void QPagedFlowViewerWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(QRect(0, 0, 1, height()), QColor(138, 138, 138));
    // Everything right of the one-pixel line; qMax keeps the width from going negative when the
    // widget has none.
    painter.fillRect(QRect(1, 0, qMax(0, width() - 1), height()), QColor(233, 233, 233));
}
