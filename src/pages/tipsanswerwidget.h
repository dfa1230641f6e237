#pragma once
// One answer row of the questions page: a one-line teaser that opens in place
// into the full answer, drawn as a picture.

#include <QPixmap>
#include <QWidget>

#include "ui_tipsanswerwidget.h"

class TipsAnswerWidget : public QWidget, public Ui::Form {
    Q_OBJECT
public:
    explicit TipsAnswerWidget(QWidget* parent = nullptr);
    ~TipsAnswerWidget() override;

    void setText(QString text);
    void setImage(QString path);
    bool isExpanded() const { return m_btnExpand->isHidden(); }
    int answerHeight() const { return m_answerHeight; }

    static const int kRowHeight = 30;

protected slots:
    void OnBtnExpend();
    void OnBtnShrink();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void Init();

    QPixmap* m_answerPixmap = nullptr;
    int m_answerHeight = 0;
};
