#pragma once
// Stand-in for the paged chat view until src/flow lands; only what the chat
// page calls. Deleted once the real view is on main.

#include <QWidget>

class QPagedFlowViewerWidget : public QWidget {
public:
    explicit QPagedFlowViewerWidget(QWidget* parent = nullptr) : QWidget(parent) {}
    int AddItem(const char*, const char*, const char*, bool, bool, void*, int) { return m_count++; }
    void ClearItems() { m_count = 0; }
    int GetItemCount() { return m_count; }

private:
    int m_count = 0;
};
