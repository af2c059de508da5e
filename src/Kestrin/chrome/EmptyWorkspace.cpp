/*
 * Builds the start screen in its constructor as one vertical column, with stretches above and
 * below that keep the content in the middle at whatever height the window has. The two buttons
 * hold no logic: their clicks go straight to the workspace, which creates or opens the document.
 */
#include "chrome/EmptyWorkspace.h"

#include "widgets/KestrinTheme.h"
#include "widgets/KestrinTooltip.h"
#include "widgets/SystemColors.h"
#include "widgets/TextStyles.h"
#include "workspace/BrandMark.h"
#include "workspace/WorkspaceModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrin {

namespace {

// The colour goes through the label's palette, with opacity as alpha over the canvas behind it.
// The plain text format keeps Qt from reading markup in the string.
QLabel* whiteLabel(const QString& text, const QFont& font, qreal opacity, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter);
    QPalette colors = label->palette();
    colors.setColor(QPalette::WindowText, withOpacity(Qt::white, opacity));
    label->setPalette(colors);
    return label;
}

} // namespace

EmptyWorkspace::EmptyWorkspace(WorkspaceModel& workspace, QWidget* parent)
    : QWidget(parent), m_new(new QPushButton(QStringLiteral("New"))),
      m_open(new QPushButton(QStringLiteral("Open PDF…"))) {
    // A plain child widget does not paint its Window colour unless this is on, so the palette
    // change below would have no visible effect without it.
    setAutoFillBackground(true);
    QPalette colors = palette();
    colors.setColor(QPalette::Window, KestrinTheme::canvas());
    setPalette(colors);

    QFont title = textFont(TextStyle::title2);
    title.setWeight(QFont::DemiBold);

    auto* column = new QVBoxLayout(this);
    column->setSpacing(14);
    column->addStretch(1);
    column->addWidget(new BrandMark(72, this), 0, Qt::AlignHCenter);
    column->addWidget(whiteLabel(QStringLiteral("Kestrin"), title, 1.0, this), 0, Qt::AlignHCenter);
    column->addWidget(whiteLabel(QStringLiteral("Open a PDF to mark up and measure it."), textFont(TextStyle::body),
                                 0.8, this),
                      0, Qt::AlignHCenter);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    // The buttons were created without a parent in the initialiser list; from here the screen owns
    // and deletes them.
    m_new->setParent(this);
    m_open->setParent(this);
    m_new->setToolTip(kestrinTooltip(QStringLiteral("New"), QStringLiteral("⌘N")));
    m_open->setToolTip(kestrinTooltip(QStringLiteral("Open"), QStringLiteral("⌘O")));
    buttons->addWidget(m_new);
    buttons->addWidget(m_open);
    column->addLayout(buttons);
    column->setAlignment(buttons, Qt::AlignHCenter);
    column->addStretch(1);

    connect(m_new, &QPushButton::clicked, &workspace, &WorkspaceModel::newDocument);
    connect(m_open, &QPushButton::clicked, &workspace, &WorkspaceModel::openPanel);
}

} // namespace kestrin
