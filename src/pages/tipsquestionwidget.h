#pragma once
// One question row of the questions page: a numbered badge and the question.

#include <QPixmap>
#include <QWidget>

#include "ui_tipsquestionwidget.h"

class TipsQuestionWidget : public QWidget, public Ui::TipsQuestionWidget {
    Q_OBJECT
public:
    explicit TipsQuestionWidget(QWidget* parent = nullptr);
    ~TipsQuestionWidget() override;

    void setQuestion(int n, QString text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap* m_badgePixmap = nullptr;
};
