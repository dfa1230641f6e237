#pragma once
// Horizontal header of the result tables: sections drawn from pictures, and a
// check box over the first section that checks or unchecks every record.

#include <QColor>
#include <QHeaderView>
#include <QPixmap>

class QCheckBox;

class QCheckHeaderView : public QHeaderView {
    Q_OBJECT
public:
    QCheckHeaderView(Qt::Orientation orientation, QWidget* parent = nullptr);

    bool setBackgroundImage(QString path);
    bool setSlipImage(QString path);
    bool setSelBackgroundImage(QString path);
    bool setOrderFlagsImage(QString path);

    // Shows a state without emitting checkChange.
    void setCheckState(Qt::CheckState state);
    Qt::CheckState getCheckState() const;
    void setCheckVisable(bool visible);
    bool getCheckVisable() const;
    void setTextColor(QColor colour) { m_textColor = colour; }
    QColor getTextColor() const { return m_textColor; }
    QCheckBox* checkBox() const { return m_checkBox; }
    int pressedSection() const { return m_pressedSection; }

signals:
    void checkChange(bool checkAll);

protected slots:
    void OnClickCheck();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    void InitControls();
    void drawSortArrow(QPainter* painter, const QRect& rect, int logicalIndex) const;

    QPixmap m_background;
    QPixmap m_slip;
    QPixmap m_selBackground;
    QPixmap m_orderUp;
    QPixmap m_orderDown;
    QColor m_textColor = QColor(0, 0, 0, 255);
    QCheckBox* m_checkBox = nullptr;
    int m_pressedSection = -1;
};
