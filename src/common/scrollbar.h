#pragma once
// Vertical scroll bar painted as a flat track and a flat handle; scrolling
// itself stays the base class's.

#include <QPixmap>
#include <QScrollBar>

class ScrollBar : public QScrollBar {
public:
    explicit ScrollBar(QWidget* parent = nullptr);
    ~ScrollBar() override;

    // Kept for the callers' looks to come; the painting does not use them.
    void setImageBackground(QString path);
    void setImageTop(QString path);

    // Rows covered by the handle, top and length (length 0: no handle).
    static void handleRows(int height, int value, int maximum, int pageStep, int* top, int* length);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_imageBackground;
    QPixmap m_imageTop;
};
