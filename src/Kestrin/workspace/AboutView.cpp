/*
 * Builds the About content once, in the constructor: a column held in the middle by a stretch at
 * each end. Text sizes are factors of the label's default font, so they keep their proportions
 * when that font differs.
 */
#include "workspace/AboutView.h"

#include "KestrinVersion.h"
#include "workspace/BrandMark.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kestrin {

namespace {

QLabel* label(const QString& text, qreal scale, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    // A 10 point default at 1.35 becomes 13.5 points.
    font.setPointSizeF(font.pointSizeF() * scale);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setTextFormat(Qt::PlainText);
    return label;
}

void makeSecondary(QLabel* label) {
    QPalette palette = label->palette();
    // Changes this label's palette alone, with the placeholder colour as it is at this moment.
    palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
    label->setPalette(palette);
}

} // namespace

AboutView::AboutView(QWidget* parent) : QWidget(parent) {
    setFixedSize(360, 260);
    setBackgroundRole(QPalette::Window);
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(14);
    layout->addStretch();
    layout->addWidget(new BrandMark(96, this), 0, Qt::AlignHCenter);

    QLabel* name = label(QStringLiteral("Kestrin"), 1.35, this);
    // Starts from the font already scaled by label(), so setting the weight keeps the size.
    QFont nameFont = name->font();
    nameFont.setWeight(QFont::DemiBold);
    name->setFont(nameFont);
    layout->addWidget(name);

    QLabel* version = label(versionLine(), 0.9, this);
    makeSecondary(version);
    layout->addWidget(version);

    QLabel* purpose = label(QStringLiteral("PDF markup and measurement for construction."), 0.95, this);
    purpose->setWordWrap(true);
    purpose->setContentsMargins(24, 0, 24, 0);
    makeSecondary(purpose);
    layout->addWidget(purpose);
    layout->addStretch();
}

QString AboutView::versionLine(const QString& version, const QString& build) {
    // "0.2.0" and "7" give "Version 0.2.0 (7)"; two empty texts give "Version 0.1.0 (1)".
    return QStringLiteral("Version ") + (version.isEmpty() ? QStringLiteral("0.1.0") : version) +
           QStringLiteral(" (") + (build.isEmpty() ? QStringLiteral("1") : build) + QStringLiteral(")");
}

QString AboutView::versionLine() {
    // QStringLiteral takes only string literals, so both macros must expand to quoted text.
    return versionLine(QStringLiteral(KESTRIN_VERSION), QStringLiteral(KESTRIN_BUILD_NUMBER));
}

} // namespace kestrin
