#pragma once
// The chat view: every message of one chat kept as a FlowItem, in pages of
// kPageSize, with the current page shown as bubbles in a scroll area. Beside
// the items it counts checked and unchecked flags for the chat's tri-state.

#include "checkcounts.h"
#include "ui_qpagedflowviewerwidget.h"

#include <QMetaType>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// One message as the view keeps it.
struct FlowItem {
    bool incoming = false;   // received: bubble on the left
    std::string text;        // shown text, or the attachment's relative path
    std::string dateTime;    // the bubble's date line
    std::string type;        // media type text, read by the bubble
    bool check = false;
    void* data = nullptr;    // the caller's record; never read here
};
Q_DECLARE_METATYPE(FlowItem*)

class QPagedFlowViewerWidget : public QWidget, private Ui::QPagedFlowViewerWidget {
    Q_OBJECT
public:
    static constexpr int kPageSize = 20000;

    explicit QPagedFlowViewerWidget(QWidget* parent = nullptr);
    ~QPagedFlowViewerWidget() override;

    // Inserts before the item at index when that is a position, else appends.
    // Returns the new item's position.
    int AddItem(const char* text, const char* type, const char* dateTime, bool incoming, bool check,
                void* data, int index);
    // Appends count items, each filled in turn by fill, as AddItem(..., -1)
    // on each would, with the page's controls brought up to date once: a long
    // chat opens for about what its shown page costs.
    void AppendItems(int count, const std::function<void(FlowItem&)>& fill);
    // Removes the item at index, or the last one when index is no position.
    void DeleteItem(int index);
    void ClearItems();
    // Unchecks the check-all box, then as ClearItems().
    void Reset();
    void ChangePage(int page);

    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    bool IsValid(int index) const { return index >= 0 && index < GetItemCount(); }
    FlowItem* GetItem(int index) const;
    std::string GetItemText(int index) const;
    void SetItemText(int index, const char* text);
    std::string GetItemDateTime(int index) const;
    void SetItemDateTime(int index, const char* dateTime);
    void* GetItemData(int index) const;
    void SetItemData(int index, void* data);
    bool GetItemIncoming(int index) const;
    void SetItemIncoming(int index, bool incoming);
    bool GetItemCheck(int index) const;
    void SetItemCheck(int index, bool check);
    Qt::CheckState GetCheckAll() const;
    void SetCheckAll(Qt::CheckState state);

    // The caller's key of the chat now shown (null after ClearItems), so that
    // selecting the shown chat again need not rebuild its bubbles.
    const void* ShownChat() const { return m_shownChat; }
    void SetShownChat(const void* chat) { m_shownChat = chat; }

    // Read-only views for callers and tests.
    int currentPage() const { return curPage; }
    // Items per page; kPageSize unless changed (tests use small pages). Takes
    // effect at the next drawing of the page.
    int pageSize() const { return m_pageSize; }
    void SetPageSize(int size) { m_pageSize = size > 0 ? size : kPageSize; }
    int pageCount() const;
    QFlowViewerWidget* flowView() const { return m_flowView; }
    QScrollArea* scrollArea() const { return m_scrollArea; }

    virtual void ResetRef();
    virtual void InitRef(bool& check);
    virtual void DelRef(bool& check);
    virtual void MoveRef(bool& check);
    virtual Qt::CheckState GetRef();

signals:
    void checkItemAdd(bool check);
    void checkItemDel(bool check);
    void checkItemClear();
    void checkItemChange(FlowItem* item, bool check);
    void checkItemCheckall(Qt::CheckState check);

protected slots:
    void OnCheckItemChange(int index, bool check);
    void OnClickBtnPrev();
    void OnClickBtnNext();
    void OnClickBtnGo();
    void OnClickCheck();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool InitControls();
    void RedrawByData();
    void RedrawItem();
    bool onCurrentPage(int position) const;
    int pageStart() const { return curPage * m_pageSize; }
    void appendBubble(int position);
    void shiftPageDown();

    int curPage = 0;
    int m_pageSize = kPageSize;
    // Owned items in display order; each keeps its address while others come
    // and go, since the bubbles of the page hold it as their data.
    std::vector<std::unique_ptr<FlowItem>> m_items;
    CheckCounts m_checks;
    const void* m_shownChat = nullptr;
};
