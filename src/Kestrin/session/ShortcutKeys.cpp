/*
 * Translates between the sign-based shortcut scheme and Qt in both directions: key presses are
 * looked up as tools, and key texts are rewritten for display. Both directions pair ⌥ with Alt and
 * ⇧ with Shift, so what is shown is also what is matched. tool() looks at the event alone; whether
 * the keys belong to text entry is a separate question, answered by isEditingText().
 */
#include "session/ShortcutKeys.h"

#include "KestrinShortcutsUrl.h"
#include "tools/OstrelShortcuts.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTextEdit>


namespace kestrin::ShortcutKeys {

namespace {

// A combo box counts only while it can be typed into, so it is decided before the plain entry
// widgets.
bool isTextEntry(const QWidget* widget) {
    if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
        return combo->isEditable();
    }
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget);
}

// One key of the scheme with its modifier signs in front; empty when it is no key.
QString nativeKey(const QString& text) {
    Qt::KeyboardModifiers modifiers;
    qsizetype at = 0;
    // Signs are taken in any order until the first other character: "⇧⌥L" stops at L with Shift
    // and Alt collected.
    for (; at < text.size(); ++at) {
        const char16_t sign = text.at(at).unicode();
        if (sign == u'⌘') {
            modifiers |= Qt::ControlModifier;
        } else if (sign == u'⌥') {
            modifiers |= Qt::AltModifier;
        } else if (sign == u'⌃') {
            modifiers |= Qt::MetaModifier;
        } else if (sign == u'⇧') {
            modifiers |= Qt::ShiftModifier;
        } else {
            break;
        }
    }
    const QString keyName = text.mid(at);
    // Returned before parsing, which would turn a lone "v" into "V".
    if (modifiers == Qt::NoModifier && keyName.size() == 1) {
        return keyName;
    }
    int key = 0;
    if (keyName == u"→") {
        key = Qt::Key_Right;
    } else if (keyName == u"←") {
        key = Qt::Key_Left;
    } else if (keyName == u"↑") {
        key = Qt::Key_Up;
    } else if (keyName == u"↓") {
        key = Qt::Key_Down;
    } else {
        const QKeySequence parsed = QKeySequence::fromString(keyName, QKeySequence::PortableText);
        // Names such as "F5" pass. An empty name, several strokes or a name with its own modifiers
        // is refused, and displayKeys() then shows the part as written.
        if (parsed.count() != 1 || parsed[0].keyboardModifiers() != Qt::NoModifier) {
            return {};
        }
        key = parsed[0].key();
    }
    return QKeySequence(QKeyCombination(modifiers, static_cast<Qt::Key>(key))).toString(QKeySequence::NativeText);
}

} // namespace

std::optional<ostrel::EditorTool> tool(const QKeyEvent& event) {
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    if (modifiers & (Qt::ControlModifier | Qt::MetaModifier)) {
        return std::nullopt;
    }
    const int key = event.key();
    // Keys past the Unicode range are named keys (arrows, F-keys, Escape).
    if (key <= 0 || key > 0x10FFFF || (key >= 0xD800 && key <= 0xDFFF)) {
        return std::nullopt;
    }
    // Qt reports a letter key as its capital whether or not Shift is held, so Shift and Alt are
    // handed over as separate flags.
    const char32_t character = static_cast<char32_t>(key);
    return ostrel::OstrelShortcuts::tool(QString::fromUcs4(&character, 1), modifiers.testFlag(Qt::ShiftModifier),
                                         modifiers.testFlag(Qt::AltModifier));
}

bool isEditingText(const QWidget* window) {
    if (!window) {
        return false;
    }
    const QWidget* focus = window->focusWidget();
    if (!focus) {
        return false;
    }
    bool editing = false;
    // The walk goes on to the top even after an entry is found, because a menu further up
    // overrules it: a line edit inside a menu gives false.
    for (const QWidget* widget = focus; widget; widget = widget->parentWidget()) {
        if (qobject_cast<const QMenu*>(widget)) {
            return false;
        }
        editing = editing || isTextEntry(widget);
    }
    return editing;
}

QString displayKeys(const QString& keys) {
    const QString separator = QStringLiteral(" / ");
    QStringList shown;
    // Alternatives are converted one by one, so a part that cannot be read leaves the others
    // native.
    for (const QString& part : keys.split(separator)) {
        const QString native = nativeKey(part);
        shown.append(native.isEmpty() ? part : native);
    }
    return shown.join(separator);
}

QString panelHelp(ostrel::SidePanel panel) {
    const std::optional<QString> keys = ostrel::shortcutKeys(panel);
    if (!keys) {
        return ostrel::title(panel);
    }
    return ostrel::title(panel) + QStringLiteral(" (") + displayKeys(*keys) + QLatin1Char(')');
}

std::optional<QUrl> documentationUrl() {
    static const QString text = QString::fromUtf8(KESTRIN_SHORTCUTS_URL);
    if (text.isEmpty()) {
        return std::nullopt;
    }
    return QUrl(text, QUrl::StrictMode);
}

} // namespace kestrin::ShortcutKeys
