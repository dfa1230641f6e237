#pragma once
// Shown in place of an empty chat or contact list: a picture with a message
// over it, under a header strip.

#include <QWidget>

#include "ui_nonedatawidget.h"

class NoneDataWidget : public QWidget, public Ui_NoneDataWidget {
    Q_OBJECT
public:
    explicit NoneDataWidget(QWidget* parent = nullptr);
    ~NoneDataWidget() override;

    // Where the header strip goes on a page w pixels wide.
    static QRect headerRect(int w) { return QRect(0, 4, w, 28); }

protected:
    void paintEvent(QPaintEvent* event) override;
};
