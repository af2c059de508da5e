/*
 * Feeds whole argument lists, program name first, to KestrinApp::launchFiles and compares the
 * files it keeps: the switch swallows a following NO or 1 as its value, but not a following a.pdf
 * or another switch, and order is kept.
 */
#include <gtest/gtest.h>

#include "app/KestrinApp.h"

using namespace kestrin;

TEST(KestrinApp, LaunchFilesAreTheArgumentsThatAreNeitherSwitchesNorTheirValues) {
    struct Case {
        QStringList arguments;
        QStringList files;
    };
    const std::vector<Case> cases = {
        {{"kestrin"}, {}},
        {{"kestrin", "a.pdf", "/b/c.pdf"}, {"a.pdf", "/b/c.pdf"}},
        {{"kestrin", "-KestrinNoRestore", "a.pdf"}, {"a.pdf"}},
        {{"kestrin", "-KestrinNoRestore", "NO", "a.pdf"}, {"a.pdf"}},
        {{"kestrin", "a.pdf", "-KestrinNoRestore", "1"}, {"a.pdf"}},
        {{"kestrin", "-KestrinNoRestore", "-other", "b.pdf"}, {"b.pdf"}},
        {{"kestrin", "-KestrinNoRestore"}, {}},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(KestrinApp::launchFiles(test.arguments), test.files) << test.arguments.join(' ').toStdString();
    }
}
