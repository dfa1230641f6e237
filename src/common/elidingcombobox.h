#pragma once
// A combo box for labels longer than the box: the closed box shows the label
// shortened in its middle with the whole label as tooltip, and the open list
// is at least as wide as its widest entry.

#include <QComboBox>

class ElidingComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit ElidingComboBox(QWidget* parent = nullptr);

    // The label the closed box draws for its current entry.
    QString shownText() const;
    // The width the open list takes: the box's, or its widest entry's.
    int popupWidth() const;

    void showPopup() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRect labelRect() const;
    void updateToolTip();
};
