/*
 * A tool button that shows the session's scale label and opens a menu for calibrating, applying or
 * clearing page scales. The menu's items are built anew at each opening, so they follow the
 * current page, and each choice goes to the session or, for calibrating, to the workspace's tool
 * selection. The label comes back through the session's scaleLabelChanged signal, not from the
 * menu actions. A label too long for the button is elided when painted, while text() stays whole
 * for measuring and for the tooltip.
 */
#include "panels/ScaleMenu.h"

#include "measure/ScalePreset.h"
#include "session/DocumentSession.h"
#include "workspace/WorkspaceModel.h"

#include <QMenu>
#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace kestrin {

ScaleMenu::ScaleMenu(DocumentSession& session, WorkspaceModel& workspace, QWidget* parent)
    : QToolButton(parent), m_session(&session), m_workspace(workspace), m_menu(new QMenu(this)) {
    setAutoRaise(true);
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setMenu(m_menu);
    connect(m_menu, &QMenu::aboutToShow, this, &ScaleMenu::buildItems);
    connect(&session, &DocumentSession::scaleLabelChanged, this, &ScaleMenu::refreshLabel);
    refreshLabel();
}

void ScaleMenu::refreshLabel() {
    // Without a session the last label and tooltip stay as they are. The text is set first because
    // the tooltip is worked out from text().
    if (m_session) {
        setText(m_session->scaleLabel());
        refreshToolTip();
    }
}

void ScaleMenu::buildItems() {
    m_menu->clear();
    // clear() takes the submenus' entries out but leaves the QMenu objects, which would pile up
    // under m_menu with each opening.
    qDeleteAll(m_submenus);
    m_submenus.clear();
    DocumentSession* session = m_session;
    if (!session) {
        return;
    }

    m_menu->addAction(QStringLiteral("Calibrate\u2026"), this,
                      [this] { m_workspace.selectTool(ostrel::EditorTool::calibrate); });
    // The scale as it is now; the page count as it is when chosen.
    if (const std::optional<ostrel::PageScale> scale = session->state().scale(session->currentPageIndex())) {
        m_menu->addAction(QStringLiteral("Apply This Scale to All Pages"), this, [this, scale = *scale] {
            if (m_session) {
                QList<int> pages;
                for (int p = 0; p < m_session->pdfDocument().pageCount(); ++p) {
                    pages.append(p);
                }
                m_session->applyScale(scale, pages);
            }
        });
    }
    m_menu->addAction(QStringLiteral("Clear This Page"), this, [this] {
        if (m_session) {
            m_session->clearScale(m_session->currentPageIndex(), false);
        }
    });
    m_menu->addAction(QStringLiteral("Clear All Pages"), this, [this] {
        if (m_session) {
            m_session->clearScale(m_session->currentPageIndex(), true);
        }
    });
    m_menu->addSeparator();

    for (const auto& [group, presets] : ostrel::ScalePreset::grouped()) {
        QMenu* submenu = m_menu->addMenu(group);
        submenu->setObjectName(group);
        m_submenus.append(submenu);
        for (const ostrel::ScalePreset& preset : presets) {
            QAction* item = submenu->addAction(preset.label);
            item->setObjectName(preset.id);
            // A copy, so that the menu's label and the preset source travel with the scale into
            // the handler.
            ostrel::PageScale scale = preset.scale;
            scale.label = preset.label;
            scale.source = ostrel::ScaleSource::preset;
            connect(item, &QAction::triggered, this, [this, scale] {
                if (m_session) {
                    m_session->applyScale(scale, {m_session->currentPageIndex()});
                }
            });
        }
    }
}

QString ScaleMenu::shownText() const {
    const QFontMetrics metrics = fontMetrics();
    // With a text of 70 and a size hint of 90, the rest takes 20: a width of 100 leaves room for
    // 80 and shows all, a width of 60 elides to 40, and a width of 15 is clamped to 0.
    const int textWidth = metrics.horizontalAdvance(text());
    // What the button needs besides its text: margins and the menu indicator.
    const int room = std::max(0, width() - (QToolButton::sizeHint().width() - textWidth));
    // The elider measures finer than the size hint: left to itself it would cut a text that
    // fits the width it asked for by a fraction of a pixel.
    if (textWidth <= room) {
        return text();
    }
    return metrics.elidedText(text(), Qt::ElideRight, room);
}

void ScaleMenu::refreshToolTip() {
    // The whole label where it is cut; nothing where it shows whole.
    const QString tip = shownText() == text() ? QString() : text();
    if (toolTip() != tip) {
        setToolTip(tip);
    }
}

void ScaleMenu::resizeEvent(QResizeEvent* event) {
    QToolButton::resizeEvent(event);
    refreshToolTip();
}

QSize ScaleMenu::minimumSizeHint() const {
    // Zero width lets a layout squeeze the button below its text, which is when eliding sets in.
    return {0, QToolButton::minimumSizeHint().height()};
}

void ScaleMenu::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // Only the painted option gets the cut text; setText() here would shrink the size hint and
    // lose the full label.
    option.text = shownText();
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
}

} // namespace kestrin
