/*
 * Builds the main window on screen and checks that it is visible and titled.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include "app/MainWindow.h"

TEST(AppWiring, CreatesTheMainWindowOffscreen) {
    kestrin::MainWindow window;
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Kestrin"));
    EXPECT_TRUE(window.isVisible());
}
