/*
 * Mirrors one optional value, the workspace's slow-opening name, into the row's text, its Escape
 * shortcut and its visibility. The constructor ties refresh() to slowOpeningChanged, and refresh()
 * sets all three from a single read, so they can't disagree. Cancel and Escape go straight to the
 * workspace; the row doesn't hide itself on a click but waits for the next change signal.
 */
#include "chrome/OpeningLine.h"

#include "widgets/SystemColors.h"
#include "widgets/TextStyles.h"
#include "workspace/WorkspaceModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>

namespace kestrin {

namespace {

constexpr int lineHeight = 32;

} // namespace

OpeningLine::OpeningLine(WorkspaceModel& workspace, QWidget* parent)
    : QWidget(parent), m_workspace(workspace), m_text(new QLabel(this)),
      m_cancel(new QPushButton(QStringLiteral("Cancel"), this)),
      m_escape(new QShortcut(QKeySequence(Qt::Key_Escape), this)) {
    setObjectName(QStringLiteral("openingLine"));
    setFixedHeight(lineHeight);
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, systemColor(SystemColor::windowBackground));
    setPalette(background);

    m_text->setObjectName(QStringLiteral("openingText"));
    m_text->setFont(systemFont(11));
    // File names may hold characters that look like markup; plain text shows "<b>.pdf" literally.
    m_text->setTextFormat(Qt::PlainText);
    QPalette textColors = m_text->palette();
    textColors.setColor(QPalette::WindowText, systemColor(SystemColor::secondaryLabel));
    m_text->setPalette(textColors);
    // Ignored keeps the name's length out of the width the layout asks for, so a long name can't
    // widen the window.
    m_text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_cancel->setObjectName(QStringLiteral("cancelOpening"));
    m_cancel->setAutoDefault(false);
    // The click must not take the keyboard from where the user left it.
    m_cancel->setFocusPolicy(Qt::NoFocus);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 0, 10, 0);
    layout->setSpacing(10);
    layout->addWidget(m_text, 1, Qt::AlignVCenter);
    layout->addWidget(m_cancel, 0, Qt::AlignVCenter);

    // Escape belongs to the window only while the line shows.
    m_escape->setContext(Qt::WindowShortcut);
    connect(m_cancel, &QPushButton::clicked, &m_workspace, &WorkspaceModel::cancelOpening);
    connect(m_escape, &QShortcut::activated, &m_workspace, &WorkspaceModel::cancelOpening);
    connect(&m_workspace, &WorkspaceModel::slowOpeningChanged, this, &OpeningLine::refresh);
    // The signal tells only of later changes, so the starting state is read here.
    refresh();
}

QString OpeningLine::text() const {
    return m_text->text();
}

void OpeningLine::refresh() {
    const std::optional<QString> name = m_workspace.slowOpening();
    m_text->setText(name ? QStringLiteral("Opening %1…").arg(*name) : QString());
    // Without a name the shortcut is off, which leaves Escape to the rest of the window.
    m_escape->setEnabled(name.has_value());
    setVisible(name.has_value());
}

} // namespace kestrin
