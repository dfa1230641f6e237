#pragma once
// A drawn title bar for frameless windows: background, title picture, five
// picture buttons at the top right, and dragging reported through emitMove
// (the bar moves nothing itself).

#include <QPixmap>
#include <QWidget>

#include "ui_qwindowtitle.h"

class QWindowTitle : public QWidget, public Ui::QWindowTitle {
    Q_OBJECT
public:
    explicit QWindowTitle(QWidget* parent = nullptr);

    bool setBackgroundImage(QString path);
    void setBtnCloseHidden() { m_btnClose->setHidden(true); }
    void setBtnMinHidden() { m_btnMin->setHidden(true); }
    void setBtnMaxHidden() { m_btnMax->setHidden(true); }
    void setBtnAboutHidden() { m_btnAbout->setHidden(true); }
    void setBtnSetHidden() { m_btnSet->setHidden(true); }

    // Where the separator left of the button row goes in a bar of width w.
    static QRect separatorRect(int w) { return QRect(w - 79, 3, 2, 22); }

signals:
    void emitOnbtnClose();
    void emitOnbtnMax();
    void emitOnbtnMin();
    void emitOnbtnAbout();
    void emitOnbtnSet();
    void emitMove(int x, int y);

protected slots:
    void OnbtnSet() {}
    void OnbtnAbout() {}

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void InitButton();
    void initConnect();

    QPixmap m_background;
    QPixmap m_titleImage;
    bool m_pressed = false;
    QPoint m_dragOffset{-1, -1};
};
