/*
 * Lays out a small dialog around one plain text editor and forwards its two outcomes to the
 * callbacks given at construction. OK and its keyboard shortcut read the editor and pass the text
 * on, while Cancel and whatever QDialog routes through reject() reach the cancel callback. Neither
 * path hides the dialog, so whoever opened it must do that.
 */
#include "canvas/TextPromptSheet.h"

#include "canvas/SheetParts.h"
#include "widgets/SystemColors.h"
#include "widgets/TextStyles.h"

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrin {

TextPromptSheet::TextPromptSheet(const QString& text, std::function<void(const QString&)> onSave,
                                 std::function<void()> onCancel, QWidget* parent)
    : QDialog(parent), m_onSave(std::move(onSave)), m_onCancel(std::move(onCancel)),
      m_editor(new QPlainTextEdit(text, this)) {
    setWindowTitle(QStringLiteral("Markup Text"));
    QVBoxLayout* column = SheetParts::column(this);
    column->addWidget(SheetParts::headline(QStringLiteral("Markup Text"), this));

    m_editor->setFont(textFont(TextStyle::body));
    m_editor->setFixedSize(380, 140);
    m_editor->setTabChangesFocus(true);
    const QColor border = withOpacity(systemColor(SystemColor::secondaryLabel), 0.3);
    // HexArgb keeps the 0.3 opacity; the default colour name would drop the alpha.
    m_editor->setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid %1; border-radius: 4px; }")
                                .arg(border.name(QColor::HexArgb)));
    column->addWidget(m_editor);

    m_ok = SheetParts::buttonRow(column, QStringLiteral("OK"), &m_cancel);
    connect(m_cancel, &QPushButton::clicked, this, &TextPromptSheet::reject);
    connect(m_ok, &QPushButton::clicked, this, [this] { m_onSave(m_editor->toPlainText()); });
    // Return is a new line, so OK has the key other editors commit with.
    auto* commit = new QAction(this);
    commit->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    // Going through click() runs the same handler as the mouse and does nothing while OK is
    // disabled.
    connect(commit, &QAction::triggered, m_ok, &QPushButton::click);
    addAction(commit);
    m_editor->setFocus();
}

void TextPromptSheet::reject() {
    // The presenter closes the sheet once the prompt is cleared.
    m_onCancel();
}

} // namespace kestrin
