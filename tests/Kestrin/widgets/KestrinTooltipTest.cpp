/*
 * Checks the text kestrinTooltip builds from a label and an optional shortcut: the label, then the
 * keys in parentheses with modifier signs spelled out. Fixed pairs pin the exact wording, and the
 * tools and side panels are then run through it to catch signs left untranslated.
 */
#include <gtest/gtest.h>

#include "tools/EditorTool.h"
#include "tools/OstrelShortcuts.h"
#include "view/SidePanel.h"
#include "widgets/KestrinTooltip.h"

using kestrin::kestrinTooltip;

TEST(KestrinTooltip, ShortcutsOfTheChromeShowInNativeNotation) {
    struct Case {
        const char* label;
        const char* keys;
        const char* tooltip;
    };
    // ⌘ becomes Ctrl, ⌥ Alt and ⇧ Shift, joined by plus signs, so "⌘⇧Z" reads Ctrl+Shift+Z. A key
    // without signs, such as "V", passes through unchanged.
    const Case cases[] = {
        {"New", "⌘N", "New (Ctrl+N)"},
        {"Open", "⌘O", "Open (Ctrl+O)"},
        {"Save", "⌘S", "Save (Ctrl+S)"},
        {"Undo", "⌘Z", "Undo (Ctrl+Z)"},
        {"Redo", "⌘⇧Z", "Redo (Ctrl+Shift+Z)"},
        {"Close", "⌘W", "Close (Ctrl+W)"},
        {"Zoom In", "⌘=", "Zoom In (Ctrl+=)"},
        {"Zoom Out", "⌘-", "Zoom Out (Ctrl+-)"},
        {"Actual Size", "⌘8", "Actual Size (Ctrl+8)"},
        {"Fit Page", "⌘9", "Fit Page (Ctrl+9)"},
        {"Fit Width", "⌘0", "Fit Width (Ctrl+0)"},
        {"Thumbnails", "⌘⌥1", "Thumbnails (Ctrl+Alt+1)"},
        {"Bookmarks", "⌘⌥2", "Bookmarks (Ctrl+Alt+2)"},
        {"Markups List", "⌘⌥3", "Markups List (Ctrl+Alt+3)"},
        {"Show Properties panel", "⌘⌥4", "Show Properties panel (Ctrl+Alt+4)"},
        {"Gearbin", "⌘⌥5", "Gearbin (Ctrl+Alt+5)"},
        {"Hide bottom panel", "⌘⌥\\", "Hide bottom panel (Ctrl+Alt+\\)"},
        {"Pointer", "V", "Pointer (V)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kestrinTooltip(QString::fromUtf8(c.label), QString::fromUtf8(c.keys)),
                  QString::fromUtf8(c.tooltip))
            << c.keys;
    }
}

TEST(KestrinTooltip, NoShortcutOrAnEmptyOneShowsTheLabelAlone) {
    EXPECT_EQ(kestrinTooltip(QStringLiteral("3D Model Tree")), QStringLiteral("3D Model Tree"));
    EXPECT_EQ(kestrinTooltip(QStringLiteral("3D Model Tree"), std::nullopt), QStringLiteral("3D Model Tree"));
    EXPECT_EQ(kestrinTooltip(QStringLiteral("Close"), QString()), QStringLiteral("Close"));
    // An empty label gets no special treatment, so the separating space stays at the front.
    EXPECT_EQ(kestrinTooltip(QString(), QStringLiteral("⌘N")), QStringLiteral(" (Ctrl+N)"));
}

TEST(KestrinTooltip, ToolAndPanelShortcutsNeverShowKeySigns) {
    EXPECT_EQ(kestrinTooltip(ostrel::title(ostrel::EditorTool::length),
                             ostrel::OstrelShortcuts::label(ostrel::EditorTool::length)),
              QStringLiteral("Length (Alt+Shift+L)"));
    EXPECT_EQ(kestrinTooltip(ostrel::title(ostrel::EditorTool::pointer),
                             ostrel::OstrelShortcuts::label(ostrel::EditorTool::pointer)),
              QStringLiteral("Pointer (V)"));
    auto expectPlain = [](const QString& tooltip) {
        // The Unicode characters ⌘, ⌥, ⇧ and ⌃, in that order; the last one does not occur in the
        // table of the first test.
        for (const QChar sign : {QChar(0x2318), QChar(0x2325), QChar(0x21E7), QChar(0x2303)}) {
            EXPECT_FALSE(tooltip.contains(sign)) << tooltip.toStdString();
        }
    };
    for (const ostrel::EditorTool tool : ostrel::allCases<ostrel::EditorTool>()) {
        expectPlain(kestrinTooltip(ostrel::title(tool), ostrel::OstrelShortcuts::label(tool)));
    }
    for (const ostrel::SidePanel panel : ostrel::allCases<ostrel::SidePanel>()) {
        const QString tooltip = kestrinTooltip(ostrel::title(panel), ostrel::shortcutKeys(panel));
        expectPlain(tooltip);
        // The closing bracket stands for a shown shortcut. A panel whose shortcut is present but
        // empty would fail here, as its tooltip is the label alone, and so would a title without a
        // shortcut that itself ends in a bracket.
        EXPECT_EQ(tooltip.endsWith(QLatin1Char(')')), ostrel::shortcutKeys(panel).has_value());
    }
}
