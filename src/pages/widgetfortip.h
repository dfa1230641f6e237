#pragma once
// The questions page of the main window: a header strip above the list.

#include <QPixmap>
#include <QWidget>

#include "ui_widgetfortip.h"

class WidgetforTip : public QWidget, public Ui::WidgetforTip {
    Q_OBJECT
public:
    explicit WidgetforTip(QWidget* parent = nullptr);
    ~WidgetforTip() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap* m_headerPixmap = nullptr;
};
