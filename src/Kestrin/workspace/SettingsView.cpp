/*
 * Builds a small form whose one field passes its text to the settings store on each change, so
 * there is no apply step and nothing to collect when the view goes away. The constructor does all
 * the work; after it, only the connected lambda runs.
 */
#include "workspace/SettingsView.h"

#include "workspace/SettingsStore.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kestrin {

SettingsView::SettingsView(SettingsStore& settings, const FullNameSource& fullName, QWidget* parent)
    : QWidget(parent) {
    setFixedWidth(440);

    auto* author = new QLineEdit(this);
    author->setObjectName(QStringLiteral("author"));
    // The stored name goes in before the connect below, so showing it does not count as an edit
    // and writes nothing back.
    author->setText(settings.value(Settings::authorName).value_or(QString()));
    author->setPlaceholderText(fullName ? fullName() : QString());
    connect(author, &QLineEdit::textChanged, this,
            [&settings](const QString& text) { settings.setValue(Settings::authorName, text); });

    auto* caption = new QLabel(
        QStringLiteral("Shown on new markups in Kestrin. Leave this blank to use the name on this computer."),
        this);
    caption->setWordWrap(true);
    QFont captionFont = caption->font();
    // Scaled from the inherited size, so a 10 point font gives an 8.5 point caption.
    captionFont.setPointSizeF(captionFont.pointSizeF() * 0.85);
    caption->setFont(captionFont);
    QPalette palette = caption->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
    caption->setPalette(palette);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Author"), author);
    form->addRow(QString(), caption);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->addLayout(form);
}

} // namespace kestrin
