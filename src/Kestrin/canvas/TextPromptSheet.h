#pragma once

#include <QDialog>

#include <functional>

class QPlainTextEdit;
class QPushButton;

namespace kestrin {

// The sheet that edits a markup's text: "Markup Text", the editor, Cancel and OK. It only
// collects the text: OK hands back whatever the editor holds (empty or unchanged too), Cancel,
// Escape and closing call onCancel. It stays open until its presenter closes it. Return is a
// new line in the editor; OK is the default button, and Ctrl+Return chooses it.
class TextPromptSheet : public QDialog {
    Q_OBJECT
public:
    TextPromptSheet(const QString& text, std::function<void(const QString&)> onSave,
                    std::function<void()> onCancel, QWidget* parent = nullptr);

    QPlainTextEdit* editor() const { return m_editor; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

    void reject() override;

private:
    std::function<void(const QString&)> m_onSave;
    std::function<void()> m_onCancel;
    QPlainTextEdit* m_editor;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

} // namespace kestrin
