#include <gtest/gtest.h>

#include <QApplication>

#include "widgets/KestrinTheme.h"

// Widgets need one application object for the whole test program.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    kestrin::KestrinTheme::applyApplicationStyle();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
