/*
 * Sends mouse, enter and leave events to the image slider and its knob, then compares the emitted
 * fraction, the knob's place and the knob's picture state. Two helpers dress the slider either as
 * a progress line without a knob or as a volume line with one, and the expected positions come
 * from the sizes of the loaded pictures. User input emits a share from 0 to 1, while setValue()
 * takes 0 to 100 and emits nothing. A signal spy must therefore be attached before the events it
 * is to count.
 */
#include "guitest.h"
#include "qsliderctrl.h"
#include "skinpath.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using guitest::mouse;

namespace {

// With no button picture set, knob() stays null, and a press anywhere on the line counts.
void makeProgress(qSliderCtrl& s)
{
    s.setBottomImage(skinPath("/image/video/line1.png"));
    s.setTopImage(skinPath("/image/video/line2.png"));
}

void makeVolume(qSliderCtrl& s)
{
    s.setBottomImage(skinPath("/image/video_play_mute_line.png"));
    s.setTopImage(skinPath("/image/video_play_mute_line1.png"));
    s.setBtnImage(skinPath("/image/video_play_mute_on_btn1.png"));
}

// -1 lies outside the emitted range of 0 to 1, so a missing signal cannot pass for a real value.
double lastFraction(const QSignalSpy& spy)
{
    return spy.isEmpty() ? -1 : spy.last().at(0).toDouble();
}

}  // namespace

TEST(ImageSlider, PicturesSizeTheSliderAndTheKnob)
{
    qSliderCtrl progress;
    makeProgress(progress);
    const QSize track = guitest::pictureSize("/image/video/line1.png");
    ASSERT_TRUE(track.isValid());
    // A track thinner than 10 pixels still gives a slider 10 high, which leaves more room to hit
    // it.
    EXPECT_EQ(progress.size(), QSize(track.width(), std::max(track.height(), 10)));
    EXPECT_EQ(progress.knob(), nullptr);

    qSliderCtrl volume;
    makeVolume(volume);
    const QSize line = guitest::pictureSize("/image/video_play_mute_line.png");
    const QSize knob = guitest::pictureSize("/image/video_play_mute_on_btn1.png");
    EXPECT_EQ(volume.width(), line.width());  // the first knob leaves the width alone
    ASSERT_NE(volume.knob(), nullptr);
    // The knob picture holds four frames side by side, so the knob is a quarter as wide as the
    // file.
    EXPECT_EQ(volume.knob()->size(), QSize(knob.width() / 4, knob.height()));
}

TEST(ImageSlider, ProgressPressAndDragEmitTheShareOfTheWidth)
{
    qSliderCtrl s;
    makeProgress(s);
    QSignalSpy spy(&s, &qSliderCtrl::sendProgressValue);
    const int W = s.width();
    mouse(&s, QEvent::MouseButtonPress, QPoint(0, 3));
    EXPECT_DOUBLE_EQ(lastFraction(spy), 0.0);
    mouse(&s, QEvent::MouseButtonPress, QPoint(W / 4, 3));
    // The pixel is an integer, so the expected share is worked out from it: with a width of 401
    // the press at 100 gives 100 / 401, not 0.25.
    EXPECT_DOUBLE_EQ(lastFraction(spy), double(W / 4) / W);
    mouse(&s, QEvent::MouseMove, QPoint(W + 40, 3));
    EXPECT_DOUBLE_EQ(lastFraction(spy), 1.0);
    mouse(&s, QEvent::MouseMove, QPoint(-40, 3));
    EXPECT_DOUBLE_EQ(lastFraction(spy), 0.0);
    mouse(&s, QEvent::MouseButtonRelease, QPoint(-40, 3));
    EXPECT_EQ(spy.count(), 4);  // a release never emits
}

TEST(ImageSlider, VolumePressInsideTheBandCentresTheKnob)
{
    qSliderCtrl s;
    makeVolume(s);
    QSignalSpy spy(&s, &qSliderCtrl::sendProgressValue);
    const int W = s.width();
    const int kw = s.knob()->width();
    ASSERT_GT(kw, 1);
    // One pixel outside the band at either end: half a knob's width is kept free there, and a
    // press in it is ignored.
    mouse(&s, QEvent::MouseButtonPress, QPoint(kw / 2 - 1, 5));
    mouse(&s, QEvent::MouseButtonPress, QPoint(W - kw / 2 + 1, 5));
    EXPECT_EQ(spy.count(), 0);
    const int p = 20;
    mouse(&s, QEvent::MouseButtonPress, QPoint(kw / 2 + p, 5));
    ASSERT_EQ(spy.count(), 1);
    // The share is taken over the knob's travel, W - kw, not over the full width. Pressing at kw /
    // 2 + 20 puts the knob's left edge at 20.
    EXPECT_DOUBLE_EQ(lastFraction(spy), double(p) / (W - kw));
    EXPECT_EQ(s.knob()->x(), p);
    EXPECT_EQ(s.knob()->state(), int(FramePressed));
    // Released outside the slider, the knob goes back to normal.
    mouse(&s, QEvent::MouseButtonRelease, QPoint(W + 50, 40));
    EXPECT_EQ(s.knob()->state(), int(FrameNormal));
}

TEST(ImageSlider, PressOutsideTheBandThenDragMoves)
{
    qSliderCtrl s;
    makeVolume(s);
    QSignalSpy spy(&s, &qSliderCtrl::sendProgressValue);
    mouse(&s, QEvent::MouseButtonPress, QPoint(1, 5));
    EXPECT_EQ(spy.count(), 0);
    // The press at x = 1 moved nothing but still began a drag, so the next move takes effect and
    // centres the knob under the pointer.
    mouse(&s, QEvent::MouseMove, QPoint(30, 5));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(s.knob()->x(), 30 - s.knob()->width() / 2);
}

TEST(ImageSlider, DraggingTheKnobStopsAtBothEnds)
{
    qSliderCtrl s;
    makeVolume(s);
    QSignalSpy spy(&s, &qSliderCtrl::sendProgressValue);
    QSliderCtrlBtn* knob = s.knob();
    const int W = s.width();
    const int kw = knob->width();
    // Grab at the right edge and pull far right.
    mouse(knob, QEvent::MouseButtonPress, QPoint(kw - 1, 2));
    mouse(knob, QEvent::MouseMove, QPoint(kw - 1 + 300, 2));
    EXPECT_EQ(knob->x(), W - kw);
    EXPECT_DOUBLE_EQ(lastFraction(spy), 1.0);
    // Back to just under half a knob from the start: it jumps to the start.
    const QPoint grab = knob->mapToGlobal(QPoint(kw - 1, 2));
    // The grab was at kw - 1 inside the knob, so that offset is added to the target. For a knob 16
    // wide the left edge would land at 7, less than half a knob from the start, and snaps to 0.
    const int toStart = s.mapToGlobal(QPoint(kw / 2 - 1, 0)).x() + (kw - 1);
    guitest::mouseAt(knob, QEvent::MouseMove, QPoint(0, 2), QPoint(toStart, grab.y()));
    EXPECT_EQ(knob->x(), 0);
    EXPECT_DOUBLE_EQ(lastFraction(spy), 0.0);
    mouse(knob, QEvent::MouseButtonRelease, QPoint(0, 2));
    EXPECT_EQ(knob->state(), int(FrameNormal));
    // A knob that is not pressed reports no moves.
    const int before = spy.count();
    mouse(knob, QEvent::MouseMove, QPoint(5, 2));
    EXPECT_EQ(spy.count(), before);
}

TEST(ImageSlider, SetValueShowsWithoutEmitting)
{
    qSliderCtrl s;
    makeVolume(s);
    QSignalSpy spy(&s, &qSliderCtrl::sendProgressValue);
    const int W = s.width();
    const int kw = s.knob()->width();
    struct Case { float value; int pos; int knobX; float got; };
    // The knob is centred on the position but does not go left of 0; at full value its centre sits
    // on the right edge, while a drag stops at W - kw. With W = 100 and kw = 16, the value 50
    // gives position 50 and knob 42. The value 150 is drawn as full, yet getValue() returns 0.
    const Case cases[] = {
        {50, int(W * 0.5f), std::max(int(W * 0.5f) - kw / 2, 0), 50},
        {150, W, W - kw / 2, 0},
        {100, W, W - kw / 2, 100},
        {-5, 0, 0, 0},
        {0, 0, 0, 0},
        {40, int(float(W * 0.4)), int(float(W * 0.4)) - kw / 2, 40},
    };
    for (const Case& c : cases) {
        s.setValue(c.value);
        EXPECT_EQ(s.position(), c.pos) << c.value;
        EXPECT_EQ(s.knob()->x(), c.knobX) << c.value;
        EXPECT_NEAR(s.getValue(), c.got, 1e-4) << c.value;
    }
    // Silence here lets a caller follow playback with setValue() without its own update coming
    // back as a user's change.
    EXPECT_EQ(spy.count(), 0);
}

TEST(ImageSlider, ThinTrackIsDrawnInTheMiddle)
{
    qSliderCtrl s;
    makeProgress(s);
    const QSize track = guitest::pictureSize("/image/video/line1.png");
    ASSERT_LT(track.height(), 10);
    ASSERT_EQ(s.height(), 10);
    // At 100 the fill covers the whole line, so column 10 is sure to show the top picture.
    s.setValue(100);
    const QImage drawn = guitest::render(&s);
    const QColor fill = QImage(skinPath("/image/video/line2.png")).pixelColor(10, 0);
    // A track 4 high starts at row (10 - 4) / 2 = 3; its first and last rows are both checked.
    const int y0 = (10 - track.height()) / 2;
    EXPECT_TRUE(guitest::sameColour(drawn.pixelColor(10, y0), fill));
    EXPECT_TRUE(guitest::sameColour(drawn.pixelColor(10, y0 + track.height() - 1), fill));
}

TEST(ImageSlider, KnobStatesFollowThePointer)
{
    qSliderCtrl s;
    makeVolume(s);
    QSliderCtrlBtn* knob = s.knob();
    guitest::enter(knob);
    EXPECT_EQ(knob->state(), int(FrameHover));
    guitest::leave(knob);
    EXPECT_EQ(knob->state(), int(FrameNormal));
    knob->setEnabled(false);
    EXPECT_EQ(knob->state(), int(FrameDisabled));
    // Entering a disabled knob must not light it up, and enabling it again gives the normal
    // picture, not hover.
    guitest::enter(knob);
    EXPECT_EQ(knob->state(), int(FrameDisabled));
    knob->setEnabled(true);
    EXPECT_EQ(knob->state(), int(FrameNormal));
}
