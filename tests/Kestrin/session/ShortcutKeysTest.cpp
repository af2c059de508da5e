/*
 * Checks how key presses choose editor tools, when keys belong to a text field instead, and how
 * key texts written with modifier signs are shown to the user. Key events are built by hand and
 * passed straight in, while the focus test shows real widgets and therefore needs a running
 * QApplication. The display tests run first on fixed pairs, then on the key texts the shortcut
 * scheme itself supplies.
 */
#include <gtest/gtest.h>

#include "session/ShortcutKeys.h"
#include "tools/OstrelShortcuts.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSet>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWidget>
#include <QWidgetAction>

using kestrin::ShortcutKeys::displayKeys;
using ostrel::EditorTool;

TEST(ShortcutKeys, KeyEventsPickToolsByKeyAndAltShiftOnly) {
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* text; // what the keyboard layout typed; never consulted
        std::optional<EditorTool> expected;
    };
    // Shift and Alt select among tools on the same key: L gives line with Alt, dimension with
    // Shift and length with both. Control or Meta rules out a tool even when Shift is held too,
    // which leaves those combinations to other commands. The keypad flag is ignored, so M with it
    // still gives length. The "µ" typed by M and the "v" typed by an unknown key show that the key
    // code decides, not the text.
    const Case cases[] = {
        {Qt::Key_V, Qt::NoModifier, "v", EditorTool::pointer},
        {Qt::Key_V, Qt::ShiftModifier, "V", EditorTool::hand},
        {Qt::Key_V, Qt::ControlModifier, "\x16", std::nullopt},
        {Qt::Key_V, Qt::MetaModifier, "v", std::nullopt},
        {Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, "V", std::nullopt},
        {Qt::Key_L, Qt::AltModifier | Qt::ShiftModifier, "Ł", EditorTool::length},
        {Qt::Key_L, Qt::AltModifier, "ł", EditorTool::line},
        {Qt::Key_L, Qt::ShiftModifier, "L", EditorTool::dimension},
        {Qt::Key_M, Qt::NoModifier, "µ", EditorTool::length},
        {Qt::Key_M, Qt::KeypadModifier, "m", EditorTool::length},
        {Qt::Key_Plus, Qt::NoModifier, "+", std::nullopt},
        {Qt::Key_Minus, Qt::NoModifier, "-", std::nullopt},
        {Qt::Key_1, Qt::NoModifier, "1", std::nullopt},
        {Qt::Key_Escape, Qt::NoModifier, "\x1b", std::nullopt},
        {Qt::Key_F9, Qt::ShiftModifier, "", std::nullopt},
        {Qt::Key_Shift, Qt::ShiftModifier, "", std::nullopt},
        {Qt::Key_unknown, Qt::NoModifier, "v", std::nullopt},
        {0, Qt::NoModifier, "v", std::nullopt},
    };
    for (const Case& c : cases) {
        const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, QString::fromUtf8(c.text));
        // std::hex stays set on the stream, so a failure prints both the key and the modifiers in
        // hexadecimal.
        EXPECT_EQ(kestrin::ShortcutKeys::tool(event), c.expected) << std::hex << c.key << " " << c.modifiers.toInt();
    }
}

TEST(ShortcutKeys, EditingTextFollowsTheFocusWidgetOfTheWindow) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* line = new QLineEdit(&window);
    auto* plainText = new QPlainTextEdit(&window);
    auto* spin = new QSpinBox(&window);
    auto* editableCombo = new QComboBox(&window);
    editableCombo->setEditable(true);
    auto* plainCombo = new QComboBox(&window);
    plainCombo->addItems({QStringLiteral("a"), QStringLiteral("b")});
    auto* canvas = new QWidget(&window);
    canvas->setFocusPolicy(Qt::StrongFocus);
    // The element type is spelled out because the pointers have different classes, and a plain
    // braced list could not deduce one common type.
    for (QWidget* widget : std::initializer_list<QWidget*>{line, plainText, spin, editableCombo, plainCombo, canvas}) {
        layout->addWidget(widget);
    }
    window.show();
    window.activateWindow();

    // With no window there is no focus to look at, and the answer must be false rather than a
    // crash.
    EXPECT_FALSE(kestrin::ShortcutKeys::isEditingText(nullptr));

    // The window stays the same while the focus moves through it, so the step from the editable
    // combo box to the plain one must turn the answer from true to false. An answer kept from an
    // earlier widget would fail there.
    const std::pair<QWidget*, bool> cases[] = {
        {line, true},
        {plainText, true},
        {spin, true},           // the spin box's own line edit takes the focus
        {editableCombo, true},  // likewise, inside the combo box
        {plainCombo, false},
        {canvas, false},
    };
    for (const auto& [widget, editing] : cases) {
        widget->setFocus(Qt::OtherFocusReason);
        // Focus may rest on the widget or on a child inside it. This stops the test if the focus
        // did not move, since the next check would then judge a different widget.
        ASSERT_TRUE(widget->hasFocus() || widget->isAncestorOf(window.focusWidget())) << widget->metaObject()->className();
        EXPECT_EQ(kestrin::ShortcutKeys::isEditingText(&window), editing) << widget->metaObject()->className();
    }

    // A field inside a menu leaves the keys to the menu.
    QMenu menu;
    auto* action = new QWidgetAction(&menu);
    // Created without a parent because setDefaultWidget hands it to the action, which the menu
    // owns. Deleting it here as well would free it twice.
    auto* menuField = new QLineEdit;
    action->setDefaultWidget(menuField);
    menu.addAction(action);
    menu.show();
    menuField->setFocus(Qt::OtherFocusReason);
    // Makes sure the field really holds the menu's focus, so that the false below comes from the
    // menu and not from a missing focus widget.
    ASSERT_EQ(menu.focusWidget(), menuField);
    EXPECT_FALSE(kestrin::ShortcutKeys::isEditingText(&menu));
}

TEST(ShortcutKeys, DisplayKeysInNativeNotation) {
    // ⌘ is shown as Ctrl and ⌃ as Meta. The order of the signs does not carry over: ⇧⌥L becomes
    // Alt+Shift+L. Alternatives around a slash are converted one by one, so "M / ⇧⌥L" keeps its M
    // and its separator.
    const std::pair<const char*, const char*> cases[] = {
        {"⇧⌥L", "Alt+Shift+L"},
        {"⌘→", "Ctrl+Right"},
        {"⌘←", "Ctrl+Left"},
        {"⇧F9", "Shift+F9"},
        {"M / ⇧⌥L", "M / Alt+Shift+L"},
        {"Delete", "Del"},
        {"⇧⌘S", "Ctrl+Shift+S"},
        {"⌥1", "Alt+1"},
        {"⌘⌥1", "Ctrl+Alt+1"},
        {"⌃⌘Z", "Meta+Ctrl+Z"}, // Qt orders the modifiers itself
        {"V", "V"},
        {"+", "+"},
        {"\u2212", "\u2212"},
        {"", ""},
    };
    for (const auto& [keys, shown] : cases) {
        EXPECT_EQ(displayKeys(QString::fromUtf8(keys)), QString::fromUtf8(shown)) << keys;
    }
}

TEST(ShortcutKeys, EveryKeyTextOfTheSchemeIsShownWithoutKeySigns) {
    // A set, so a key text shared by several entries is checked once.
    QSet<QString> texts;
    for (const auto& entry : ostrel::OstrelShortcuts::referenceEntries()) {
        texts.insert(entry.keys);
    }
    for (const ostrel::SidePanel panel : ostrel::allCases<ostrel::SidePanel>()) {
        // A panel may have no shortcut, and then adds nothing to the set.
        if (const auto keys = ostrel::shortcutKeys(panel)) {
            texts.insert(*keys);
        }
    }
    for (const QString& text : texts) {
        const QString shown = displayKeys(text);
        EXPECT_FALSE(shown.isEmpty()) << text.toStdString();
        // A sign left in the result means that some part of the text was passed through
        // unconverted.
        for (const QChar sign : {QChar(u'⌘'), QChar(u'⌥'), QChar(u'⇧'), QChar(u'⌃')}) {
            EXPECT_FALSE(shown.contains(sign)) << text.toStdString() << " -> " << shown.toStdString();
        }
    }
    EXPECT_EQ(kestrin::ShortcutKeys::panelHelp(ostrel::SidePanel::thumbnails), QStringLiteral("Thumbnails (Ctrl+Alt+1)"));
    EXPECT_EQ(kestrin::ShortcutKeys::panelHelp(ostrel::SidePanel::tools), QStringLiteral("Gearbin (Ctrl+Alt+5)"));
    // A panel without keys shows its title alone, with no empty parentheses after it.
    EXPECT_EQ(kestrin::ShortcutKeys::panelHelp(ostrel::SidePanel::search), QStringLiteral("Search"));
}

TEST(ShortcutKeys, NoDocumentationLinkUntilTheBuildNamesOne) {
    const std::optional<QUrl> url = kestrin::ShortcutKeys::documentationUrl();
    // A build without a link passes as it is; a link, when there is one, has to be valid and use
    // https.
    if (url) {
        EXPECT_TRUE(url->isValid());
        EXPECT_EQ(url->scheme(), QStringLiteral("https"));
    }
}
