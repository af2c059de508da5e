/*
 * Draws one document's tab as two buttons on a rounded background: a wide one with the dot and the
 * title, and a small one that closes. Session signals lead to refresh(), which reads the name and
 * the dirty state again and sets texts and colours. The active flag comes from outside through
 * setActive. Clicks go to the callbacks given, while the context menu calls the workspace directly
 * with the document's id. That id is a copy and the session pointer is guarded, so both can still
 * be read once the session has gone.
 */
#include "chrome/DocumentTab.h"

#include "session/DocumentSession.h"
#include "widgets/KestrinButtonStyle.h"
#include "widgets/KestrinTheme.h"
#include "widgets/KestrinTooltip.h"
#include "widgets/SymbolView.h"
#include "widgets/SystemColors.h"
#include "workspace/WorkspaceModel.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

namespace kestrin {

namespace {

using ostrel::TileMode;

// A filled circle.
class Dot : public QWidget {
  public:
    Dot(const QColor& color, QWidget* parent) : QWidget(parent), m_color(color) { setFixedSize(6, 6); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        painter.drawEllipse(rect());
    }

  private:
    QColor m_color;
};

} // namespace

// One line of text cut in the middle when narrower than the text.
class TitleLabel : public QWidget {
  public:
    explicit TitleLabel(QWidget* parent) : QWidget(parent) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }

    QString text() const { return m_text; }
    void setText(const QString& text) {
        if (m_text != text) {
            // The size hint depends on the text, so the layout has to ask again; a new colour
            // needs just a repaint.
            m_text = text;
            updateGeometry();
            update();
        }
    }
    void setColor(const QColor& color) {
        if (m_color != color) {
            m_color = color;
            update();
        }
    }
    QString shownText() const { return fontMetrics().elidedText(m_text, Qt::ElideMiddle, width()); }

    QSize sizeHint() const override {
        // One pixel more than the text's advance, so at this width the whole text is drawn and
        // nothing is cut.
        return {fontMetrics().horizontalAdvance(m_text) + 1, fontMetrics().height()};
    }
    // Zero lets the layout make the label narrower than its text, which is when shownText() starts
    // to cut.
    QSize minimumSizeHint() const override { return {0, fontMetrics().height()}; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(m_color);
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
    }

  private:
    QString m_text;
    QColor m_color = Qt::white;
};

DocumentTab::DocumentTab(DocumentSession& session, WorkspaceModel& workspace, bool active,
                         std::function<void()> onSelect, std::function<void()> onClose, QWidget* parent)
    : QWidget(parent), m_session(&session), m_workspace(workspace), m_id(session.id()), m_active(active),
      m_select(new KestrinButtonStyle(false, KestrinButtonSurface::chrome, 4, this)),
      m_close(new KestrinButtonStyle(false, KestrinButtonSurface::chrome, 3, this)) {
    setFixedHeight(26);
    setMaximumWidth(maximumWidth);
    // As wide as the name needs, up to the maximum; a long name is cut, never squeezed further.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    auto* label = new QWidget;
    auto* labelRow = new QHBoxLayout(label);
    labelRow->setContentsMargins(0, 0, 0, 0);
    labelRow->setSpacing(6);
    m_dot = new Dot(systemColor(SystemColor::systemOrange), label);
    m_title = new TitleLabel(label);
    labelRow->addWidget(m_dot, 0, Qt::AlignVCenter);
    labelRow->addWidget(m_title, 1);
    m_select->setLabel(label);
    m_select->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    connect(m_select, &QAbstractButton::clicked, this, [onSelect = std::move(onSelect)] {
        if (onSelect) {
            onSelect();
        }
    });

    m_xmark = new SymbolView(QStringLiteral("xmark"), 9, Qt::white);
    m_xmark->setFixedSize(16, 16);
    m_close->setLabel(m_xmark);
    m_close->setFixedSize(16, 16);
    m_close->setToolTip(kestrinTooltip(QStringLiteral("Close"), QStringLiteral("⌘W")));
    m_close->setAccessibleName(QStringLiteral("Close"));
    connect(m_close, &QAbstractButton::clicked, this, [onClose = std::move(onClose)] {
        if (onClose) {
            onClose();
        }
    });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(6);
    row->addWidget(m_select, 1);
    row->addWidget(m_close, 0, Qt::AlignVCenter);

    // Both signals run the full refresh; Qt drops the connections when the tab or the session is
    // destroyed.
    connect(&session, &DocumentSession::displayNameChanged, this, &DocumentTab::refresh);
    connect(&session, &DocumentSession::isDirtyChanged, this, &DocumentTab::refresh);
    refresh();
}

void DocumentTab::setActive(bool active) {
    if (m_active != active) {
        m_active = active;
        // refresh() recolours the title and the xmark; update() repaints the background, which
        // paintEvent picks by m_active.
        refresh();
        update();
    }
}

bool DocumentTab::showsDirtyDot() const {
    // isHidden() reflects the dot's own setting. isVisible() would also be false while the tab
    // itself is not on screen.
    return !m_dot->isHidden();
}

QString DocumentTab::shownTitle() const {
    return m_title->shownText();
}

void DocumentTab::refresh() {
    if (!m_session) {
        return;
    }
    m_title->setText(m_session->displayName());
    m_dot->setVisible(m_session->isDirty());
    m_select->setToolTip(kestrinTooltip(m_session->displayName()));
    // White at 70% for an idle tab; title and xmark share the colour so they dim together.
    const QColor foreground = withOpacity(Qt::white, m_active ? 1.0 : 0.7);
    m_title->setColor(foreground);
    m_xmark->setColor(foreground);
}

void DocumentTab::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 5, 5);
    painter.fillPath(shape, m_active ? KestrinTheme::tabActive() : KestrinTheme::tabIdle());
}

// The actions capture the workspace and a copy of the id, not the tab's members. Passing the tab
// as context drops their connections when it is destroyed.
QMenu* DocumentTab::buildMenu() {
    auto* menu = new QMenu(this);
    const QUuid id = m_id;
    WorkspaceModel& workspace = m_workspace;
    const auto tile = [&workspace, id](TileMode mode) {
        return [&workspace, id, mode] {
            // Activated first, so the new layout starts from this tab's document; with
            // TileMode::none it is then the one active when the tiles go.
            workspace.activate(id);
            workspace.setTileMode(mode);
        };
    };
    menu->addAction(QStringLiteral("Tile Vertically"), this, tile(TileMode::vertical));
    menu->addAction(QStringLiteral("Tile Horizontally"), this, tile(TileMode::horizontal));
    menu->addAction(QStringLiteral("Tile Grid"), this, tile(TileMode::grid));
    menu->addAction(QStringLiteral("Cascade"), this, tile(TileMode::cascade));
    QAction* untile = menu->addAction(QStringLiteral("Untile"), this, tile(TileMode::none));
    untile->setEnabled(workspace.tileMode() != TileMode::none);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Close"), this, [&workspace, id] { workspace.close(id); });
    QAction* others = menu->addAction(QStringLiteral("Close Others"), this,
                                      [&workspace, id] { workspace.closeOthers(id); });
    // With one document open there is no other to close.
    others->setEnabled(workspace.documents().size() >= 2);
    menu->addAction(QStringLiteral("Close All"), this, [&workspace] { workspace.closeAll(); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("Save"), this, [&workspace, id] { workspace.save(id); });
    QAction* show = menu->addAction(QStringLiteral("Show in File Manager"), this,
                                    [&workspace, id] { workspace.showInFileManager(id); });
    // A document without a URL has no file to show.
    show->setEnabled(m_session && m_session->url().has_value());
    menu->addAction(QStringLiteral("Copy Path"), this, [&workspace, id] { workspace.copyPath(id); });
    return menu;
}

// popup() returns at once and the menu deletes itself on closing, so nothing here waits for a
// choice. setParent is given the flags again because the form without them would turn the popup
// into an ordinary child widget of the window.
void DocumentTab::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = buildMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The actions may close this tab: the menu must not be its child then.
    menu->setParent(window(), menu->windowFlags());
    menu->popup(event->globalPos());
    event->accept();
}

} // namespace kestrin
