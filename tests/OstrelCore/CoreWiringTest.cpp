// The core must build against Qt Core alone: if it ever links Qt Gui or Widgets,
// their headers become reachable here and this file stops compiling.
#if __has_include(<QGuiApplication>) || __has_include(<QWidget>)
#error "OstrelCore must not depend on Qt Gui or Qt Widgets"
#endif

#include <gtest/gtest.h>

#include "support/NumberFormat.h"

TEST(CoreWiring, LinksTheCoreLibrary) {
    EXPECT_EQ(ostrel::formatFixed(0.125, 2), QStringLiteral("0.12"));
}
