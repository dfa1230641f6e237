#pragma once
// A horizontal slider drawn from pictures (track, fill from the start to the
// position, optional knob), reporting the user's position as a fraction 0..1.

#include "qimagewidget.h"

#include <QPixmap>
#include <QPushButton>
#include <QWidget>

class QMouseEvent;

// The slider's knob: a push button drawn from one picture of four frames.
class QSliderCtrlBtn : public QPushButton {
    Q_OBJECT
public:
    explicit QSliderCtrlBtn(QWidget* parent = nullptr);
    // Loads the picture and sizes the knob to one frame; always true.
    bool setBtnImage(QString path);
    void setStatePress();
    void setStateNormal();
    bool getMove() const { return true; }
    int state() const { return m_skin.state(); }

signals:
    // Every pointer move while the knob is pressed; x is where it was grabbed.
    void mouseMove(QMouseEvent* e, int x);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void enterEvent(QEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    ImageButtonSkin m_skin;
    int m_pressOffset = 0;
};

class qSliderCtrl : public QWidget {
    Q_OBJECT
public:
    explicit qSliderCtrl(QWidget* parent = nullptr);

    bool setBottomImage(QString path);
    bool setTopImage(QString path);
    bool setBtnImage(QString path);
    // Shows a value of the range (0..100 unless changed); never emits.
    void setValue(float value);
    float getValue() const;
    void setValueRange(long long minValue, long long maxValue);
    void setCircle(bool circle) { m_circle = circle; }
    void setCircleLenght(int length) { m_circleLen = length; }
    void setBtnHide();
    void setWidth(int w) { resize(w, 10); }

    int position() const { return m_curPos; }
    QSliderCtrlBtn* knob() const { return m_btn; }

signals:
    void sendProgressValue(double fraction);

public slots:
    void btnMouseMove(QMouseEvent* e, int x);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void enterEvent(QEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    // Puts the position (and the knob's left edge) at p, repaints and reports.
    void moveTo(int p);
    double fraction() const;
    int halfKnob() const { return m_btnWidth / 2; }
    void paintThreeSlice(QPainter& painter, int y0);

    QPixmap m_bottomPixmap;
    int m_bottomWidth = 0;
    int m_bottomHeight = 0;
    QPixmap m_topPixmap;
    QSliderCtrlBtn* m_btn = nullptr;
    int m_curPos = 0;
    long long m_minValue = 0;
    long long m_maxValue = 100;
    float m_fillWidth = 0;
    int m_btnY = 0;
    int m_btnWidth = 0;
    bool m_hideBtn = false;
    bool m_circle = false;
    int m_circleLen = 5;
};
