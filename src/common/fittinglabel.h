#pragma once
// A one-line label that draws a text too long for its width in a smaller
// size of its font, down to kSmallestPixels, rather than cutting it off.

#include <QLabel>

class FittingLabel : public QLabel {
    Q_OBJECT
public:
    static constexpr int kSmallestPixels = 9;

    explicit FittingLabel(QWidget* parent = nullptr);

    // The pixel size the text is drawn in at the present width.
    int shownPixelSize() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont shownFont() const;
};
