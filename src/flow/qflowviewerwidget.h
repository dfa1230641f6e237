#pragma once
// The column of one page of chat bubbles, top to bottom, 13 empty rows apart;
// it sets its own height so that the scroll area holding it scrolls.

#include "ui_qflowviewerwidget.h"

#include <QWidget>
#include <string>
#include <vector>

class QFlowWidget;

class QFlowViewerWidget : public QWidget, private Ui::QFlowViewerWidget {
    Q_OBJECT
public:
    explicit QFlowViewerWidget(QWidget* parent = nullptr);
    ~QFlowViewerWidget() override;

    // Creates and fills a bubble; inserts it before the bubble at index when
    // that is a position, else appends it. Returns its position.
    int AddItem(const char* type, const char* text, const char* dateTime, bool incoming, bool check,
                void* data, int index);
    // Removes the bubble at index, or the last one when index is no position.
    void DeleteItem(int index);
    void ClearItems();
    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    bool IsValid(int index) const { return index >= 0 && index < GetItemCount(); }
    // Places the bubble at index below the one above it and sets the
    // column's height from it.
    void RePosCtrl(int index);

    QFlowWidget* GetItem(int index) const;
    std::string GetItemText(int index) const;
    void SetItemText(int index, const char* text);
    void* GetItemData(int index) const;
    void SetItemData(int index, void* data);
    bool GetItemCheck(int index) const;
    void SetItemCheck(int index, bool check);
    bool GetItemIncoming(int index) const;
    void SetItemIncoming(int index, bool incoming);
    std::string GetItemDateTime(int index) const;
    void SetItemDateTime(int index, const char* dateTime);

    static constexpr int kGap = 14;  // from one bubble's last row to the next one's top

signals:
    void checkItemChange(int index, bool check);

protected slots:
    void OnItemCheckChange(bool checkState, QFlowWidget* widget);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int positionOf(const QFlowWidget* widget) const;
    // Places the bubbles from position to the end, then fits the height once.
    void rePlaceFrom(int position);
    void moveBubble(int index);
    // Sets the column's height to end one gap below the bubble at index.
    void fitHeight(int index);

    std::vector<QFlowWidget*> m_items;
    int m_reporting = -1;    // the bubble whose check box this column is setting
};
