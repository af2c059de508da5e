/*
 * Lays out a one-row bar of text readouts and toggle buttons and refills each from the session or
 * the workspace when a signal reports a change. The constructor builds the row, connects the
 * signals and then fills every item once by hand, since signals tell of later changes alone.
 * Toggles go round through the workspace: a click flips the flag there, and the flag's change
 * signal restyles the button. The session may be destroyed before the bar, so later reads of it
 * check the weak pointer first.
 */
#include "chrome/StatusBar.h"

#include "session/DocumentSession.h"
#include "widgets/ElidedLabel.h"
#include "widgets/KestrinButtonStyle.h"
#include "widgets/SystemColors.h"
#include "widgets/TextStyles.h"
#include "workspace/WorkspaceModel.h"

#include <QHBoxLayout>
#include <QLabel>

namespace kestrin {

namespace {

constexpr int barHeight = 26;
constexpr int scaleMaxWidth = 160;

// The toggle's look for its state: white semibold on the accent fill when on.
void styleToggle(KestrinButtonStyle& button, QLabel& label, bool on) {
    // Used both for the first look and after each change, so it sets the off state in full as well
    // as the on state.
    button.setSelected(on);
    label.setFont(systemFont(10, on ? QFont::DemiBold : QFont::Normal));
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, on ? QColor(Qt::white) : systemColor(SystemColor::label));
    label.setPalette(palette);
    // Semibold text is wider than normal text and the button's size policy is fixed, so the layout
    // has to ask for its size again or the label could be cut.
    button.updateGeometry();
}

} // namespace

StatusBar::StatusBar(DocumentSession& session, WorkspaceModel& workspace, QWidget* parent)
    : QWidget(parent), m_session(&session), m_workspace(workspace), m_status(new ElidedLabel(this)),
      m_pageSize(new QLabel(this)), m_scale(new ElidedLabel(this)), m_cursor(new ElidedLabel(this)) {
    setFixedHeight(barHeight);
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, systemColor(SystemColor::windowBackground));
    setPalette(background);
    setFont(systemFont(11));

    m_status->setObjectName(QStringLiteral("statusText"));
    m_status->setColor(systemColor(SystemColor::secondaryLabel));
    m_pageSize->setObjectName(QStringLiteral("pageSize"));
    m_pageSize->setFont(monospacedFont(11));
    m_pageSize->setTextInteractionFlags(Qt::NoTextInteraction);
    m_scale->setObjectName(QStringLiteral("scale"));
    // Together with the elided label this bounds a long scale text, which would otherwise push the
    // toggles and the other readouts aside.
    m_scale->setMaximumWidth(scaleMaxWidth);
    m_scale->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_cursor->setObjectName(QStringLiteral("cursor"));
    m_cursor->setFont(monospacedFont(11));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 0, 10, 0);
    layout->setSpacing(10);
    // The status line gives way first: the toggles and readouts keep their width while they fit.
    m_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    layout->addWidget(m_status, 1, Qt::AlignVCenter);
    // Takes what the others leave, never less than 8.
    layout->addSpacerItem(new QSpacerItem(8, 0, QSizePolicy::MinimumExpanding, QSizePolicy::Minimum));
    using W = WorkspaceModel;
    layout->addWidget(addToggle(QStringLiteral("Snap to Grid"), &W::snapToGrid, &W::setSnapToGrid,
                                &W::snapToGridChanged), 0, Qt::AlignVCenter);
    layout->addWidget(addToggle(QStringLiteral("Snap to Content"), &W::snapToContent, &W::setSnapToContent,
                                &W::snapToContentChanged), 0, Qt::AlignVCenter);
    layout->addWidget(addToggle(QStringLiteral("Snap to Markup"), &W::snapToMarkup, &W::setSnapToMarkup,
                                &W::snapToMarkupChanged), 0, Qt::AlignVCenter);
    layout->addWidget(addToggle(QStringLiteral("Show Grid"), &W::showGrid, &W::setShowGrid, &W::showGridChanged),
                      0, Qt::AlignVCenter);
    layout->addWidget(addToggle(QStringLiteral("Reuse"), &W::reuseMarkup, &W::setReuseMarkup,
                                &W::reuseMarkupChanged), 0, Qt::AlignVCenter);
    layout->addWidget(m_pageSize, 0, Qt::AlignVCenter);
    layout->addWidget(m_scale, 0, Qt::AlignVCenter);
    layout->addWidget(m_cursor, 0, Qt::AlignVCenter);

    // All three sources lead to the same refresh because a change in one can uncover another: when
    // the live read-out empties, the hint shows, and when that is empty too, the tool's
    // instruction does.
    connect(&session, &DocumentSession::liveReadoutChanged, this, &StatusBar::refreshStatusText);
    connect(&session, &DocumentSession::statusHintChanged, this, &StatusBar::refreshStatusText);
    connect(&workspace, &WorkspaceModel::toolChanged, this, &StatusBar::refreshStatusText);
    connect(&session, &DocumentSession::currentPageIndexChanged, this, &StatusBar::refreshPageSize);
    connect(&session, &DocumentSession::scaleLabelChanged, this, [this] {
        if (m_session) {
            m_scale->setText(m_session->scaleLabel());
        }
    });
    connect(&session, &DocumentSession::cursorTextChanged, this, [this] {
        if (m_session) {
            m_cursor->setText(m_session->cursorText());
        }
    });

    // Needs the labels, which exist since the initialiser list, and the session, which is alive
    // for certain here because it was passed by reference.
    refreshStatusText();
    refreshPageSize();
    m_scale->setText(session.scaleLabel());
    m_cursor->setText(session.cursorText());
}

// Builds one toggle from three member pointers of the model: the getter, the setter and the change
// signal. The caller places the returned button in the layout.
KestrinButtonStyle* StatusBar::addToggle(const QString& title, bool (WorkspaceModel::*on)() const,
                                         void (WorkspaceModel::*set)(bool), void (WorkspaceModel::*changed)()) {
    auto* button = new KestrinButtonStyle(false, KestrinButtonSurface::panel, 3, this);
    auto* label = new QLabel(title);
    label->setContentsMargins(5, 2, 5, 2);
    label->setAlignment(Qt::AlignCenter);
    button->setLabel(label);
    button->setToolTip(title);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The flag may already be on, and no signal will report a value that was set before the bar
    // existed.
    styleToggle(*button, *label, (m_workspace.*on)());
    // The model by reference, not through `this`: GCC's vptr check misreads a captured `this`
    // next to captured member function pointers.
    connect(button, &QAbstractButton::clicked, this,
            [&workspace = m_workspace, on, set] { (workspace.*set)(!(workspace.*on)()); });
    // The look follows the model's signal rather than the click, so a flag changed from elsewhere
    // shows here too. The button is the context object, which ends the connection when the button
    // is destroyed.
    connect(&m_workspace, changed, button,
            [&workspace = m_workspace, button, label, on] { styleToggle(*button, *label, (workspace.*on)()); });
    return button;
}

// The first text that is not empty wins. With the read-out empty and a hint of "Saved", the result
// is "Saved"; with both empty, or the session gone, it is the instruction of the workspace's
// current tool.
QString StatusBar::statusText() const {
    if (m_session) {
        if (!m_session->liveReadout().isEmpty()) {
            return m_session->liveReadout();
        }
        if (!m_session->statusHint().isEmpty()) {
            return m_session->statusHint();
        }
    }
    return ostrel::instruction(m_workspace.tool());
}

void StatusBar::refreshStatusText() {
    m_status->setText(statusText());
}

// Once the session is gone the label keeps its last text.
void StatusBar::refreshPageSize() {
    if (m_session) {
        m_pageSize->setText(m_session->pageSizeText());
    }
}

} // namespace kestrin
