#pragma once
// The first page of the main window. Idle: one picture. Connecting: an
// animation, the backup's progress bar and a line of text.

#include <QWidget>

#include "ui_linkioswidget.h"

class QMovie;

class LinkiOSWidget : public QWidget, public Ui::LinkiOSWidget {
    Q_OBJECT
public:
    explicit LinkiOSWidget(QWidget* parent = nullptr);
    ~LinkiOSWidget() override;

    void InitContrl();
    void setConnecting(bool connecting);
    // The backup's progress, 0 to 100; kept while the page is idle or hidden.
    void setProcess(double percent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QMovie* m_movie = nullptr;
};
