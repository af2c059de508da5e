/*
 * Checks that a drag pad swallows mouse presses, both when it covers a button in a shown window
 * and when it has no native window at all.
 */
#include <gtest/gtest.h>

#include "widgets/WindowDragPad.h"

#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// Counts the presses that reach it.
class PressCounter : public QWidget {
  public:
    int presses = 0;

  protected:
    void mousePressEvent(QMouseEvent* event) override {
        ++presses;
        QWidget::mousePressEvent(event);
    }
};

} // namespace

TEST(WindowDragPad, PressesAreConsumedAndReachNothingBeneath) {
    PressCounter window;
    window.resize(200, 100);
    auto* button = new QPushButton(QStringLiteral("Beneath"), &window);
    button->setGeometry(0, 0, 200, 100);
    // Created after the button, so it is stacked above it. Qt passes an ignored press on to the
    // parent, so a pad that let one through would raise window.presses.
    auto* pad = new kestrin::WindowDragPad(&window);
    pad->setGeometry(0, 0, 200, 100);
    window.show();
    QSignalSpy pressed(button, &QPushButton::pressed);

    for (const Qt::MouseButton mouse : {Qt::LeftButton, Qt::RightButton}) {
        QTest::mouseClick(pad, mouse, {}, QPoint(50, 50));
    }
    EXPECT_EQ(pressed.count(), 0);
    EXPECT_EQ(window.presses, 0);
}

TEST(WindowDragPad, WithoutANativeWindowAPressDoesNothing) {
    kestrin::WindowDragPad pad;
    pad.resize(40, 20);
    ASSERT_EQ(pad.windowHandle(), nullptr);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      {});
    QApplication::sendEvent(&pad, &press);
    // QWidget's own handler ignores presses, so acceptance shows the pad handled it.
    EXPECT_TRUE(press.isAccepted());
    EXPECT_EQ(pad.windowHandle(), nullptr);
}
