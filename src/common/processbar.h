#pragma once
// Progress bar drawn from a track picture and a fill picture; in the rounded
// mode both are drawn as left cap, middle and right cap so their rounded ends
// keep their shape at any width, and the fill shows its percentage.

#include <QPixmap>
#include <QWidget>

class ProcessBar : public QWidget {
    Q_OBJECT
public:
    explicit ProcessBar(QWidget* parent = nullptr);

    bool setBottomImage(QString path);
    bool setTopImage(QString path);
    void setCircle(bool circle) { m_circle = circle; }
    void showValueText(bool show) { m_showText = show; }
    void setValue(float value);
    void setCircleLenght(int length) { m_circleLength = length; }
    void setWidth(int width) { resize(width, 20); }
    void setValueRange(long long min, long long max);
    float getValue() const;

    int fillWidth() const { return m_fillWidth; }
    // The percentage text the bar shows now, empty when it shows none.
    QString valueText() const;

signals:
    void sendProgressValue(double value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintPlain(QPainter& painter, int y0) const;
    void paintRounded(QPainter& painter, int y0) const;

    QPixmap m_bottom;
    QPixmap m_top;
    int m_bottomHeight = 0;
    int m_fillWidth = 0;
    long long m_min = 0;
    long long m_max = 100;
    float m_fillWidthF = 0;
    int m_percent = 0;
    bool m_circle = false;
    int m_circleLength = 12;
    bool m_showText = false;
};
