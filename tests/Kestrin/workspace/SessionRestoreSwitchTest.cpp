/*
 * Runs a table of environment values and argument lists through SessionRestoreSwitch::skipsRestore
 * and compares the answer with the expected one. An environment value that switches it on settles
 * the matter; otherwise the arguments decide.
 */
#include <gtest/gtest.h>

#include "workspace/SessionRestoreSwitch.h"

using namespace kestrin;

TEST(SessionRestoreSwitch, EnvironmentAndArgumentsDecideAsDocumented) {
    struct Case {
        // Unset (nullopt) and empty are separate inputs, though both leave the decision to the
        // arguments.
        std::optional<QString> environment;
        QStringList arguments;
        bool skips;
    };
    const QString program = "/usr/bin/kestrin";
    // The environment value is trimmed before the comparison, but the argument after the switch is
    // not: "\ttrue " skips, " yes" does not. A switch at the end of the list counts as on, while
    // any following word is taken as its value, even a file name or the switch itself.
    const Case cases[] = {
        // The environment alone.
        {"1", {program}, true},
        {"  YES\n", {program}, true},
        {"True", {program}, true},
        {"\ttrue ", {program}, true},
        {"0", {program}, false},
        {"no", {program}, false},
        {"", {program}, false},
        {"11", {program}, false},
        {std::nullopt, {program}, false},
        // Values that do not switch it leave it to the arguments.
        {"0", {program, "a.pdf", "-KestrinNoRestore"}, true},
        {"no", {program, "-KestrinNoRestore", "NO"}, false},
        {std::nullopt, {program, "-KestrinNoRestore"}, true},
        {std::nullopt, {program, "-KestrinNoRestore", "1"}, true},
        {std::nullopt, {program, "-KestrinNoRestore", "YES"}, true},
        {std::nullopt, {program, "-KestrinNoRestore", "True"}, true},
        {std::nullopt, {program, "-KestrinNoRestore", "NO"}, false},
        {std::nullopt, {program, "-KestrinNoRestore", "-other"}, false},
        {std::nullopt, {program, "-KestrinNoRestore", "-KestrinNoRestore"}, false},
        {std::nullopt, {program, "-KestrinNoRestore", " yes"}, false},
        {std::nullopt, {program, "-KestrinNoRestore", "a.pdf"}, false},
        // Only the first occurrence counts; letter case counts in the switch.
        {std::nullopt, {program, "-KestrinNoRestore", "no", "-KestrinNoRestore"}, false},
        {std::nullopt, {program, "-kestrinnorestore"}, false},
        {std::nullopt, {program, "--KestrinNoRestore"}, false},
        {std::nullopt, {}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SessionRestoreSwitch::skipsRestore(c.environment, c.arguments), c.skips)
            << (c.environment ? c.environment->toStdString() : "(unset)") << " | "
            << c.arguments.join(' ').toStdString();
    }
}
