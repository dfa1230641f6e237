#pragma once
// The scrolling list of the questions page: eleven question rows, each
// followed by its answer row.

#include <QScrollArea>

#include "ui_tipswidget.h"

class TipsWidget : public QScrollArea, public Ui::TipsWidget {
    Q_OBJECT
public:
    explicit TipsWidget(QWidget* parent = nullptr);

    void Init();

    QList<TipsQuestionWidget*> questionRows() const;
    QList<TipsAnswerWidget*> answerRows() const;
};
