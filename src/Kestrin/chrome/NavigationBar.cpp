/*
 * Builds the bar of view controls for one session and keeps it in step with the session and the
 * workspace. Clicks do not change the look of a button directly: they call the session or the
 * workspace, whose change signals run the refresh methods, and these read the state back into the
 * controls. The bar has three groups, a left one that folds buttons into a menu when narrow, a
 * fixed centre, and a right one that is clipped. Handlers test the session pointer when they run,
 * since the session may go before the bar does.
 */
#include "chrome/NavigationBar.h"

#include "panels/ScaleMenu.h"
#include "session/DocumentSession.h"
#include "support/NumberFormat.h"
#include "widgets/KestrinButtonStyle.h"
#include "widgets/KestrinTooltip.h"
#include "widgets/SymbolIcons.h"
#include "widgets/SymbolView.h"
#include "widgets/SystemColors.h"
#include "widgets/TextStyles.h"
#include "workspace/WorkspaceModel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QShowEvent>
#include <QToolButton>

#include <algorithm>
#include <limits>

namespace kestrin {

namespace {

constexpr int barHeight = 32;
// Caps the scale menu so that a long scale label cannot push the buttons beside it into the fold
// menu without limit.
constexpr int scaleMenuMaxWidth = 160;
// Shared by the bar's buttons and the fold menu's icons, so both draw a symbol at the same size.
constexpr int symbolSize = 14;

using ostrel::EditorTool;
using ostrel::PageLayoutMode;
using ostrel::SplitMode;
using ostrel::ViewCommand;

// An optional sign and ASCII digits, nothing else and no blanks, within 64 bits.
std::optional<qint64> parseInteger(const QString& text) {
    qsizetype at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) {
        negative = text[at] == u'-';
        ++at;
    }
    if (at == text.size()) {
        return std::nullopt;
    }
    // The negative range reaches one further than the positive one, so the magnitude is collected
    // unsigned and checked against a limit that depends on the sign.
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    quint64 magnitude = 0;
    for (; at < text.size(); ++at) {
        const char16_t c = text[at].unicode();
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        const quint64 digit = c - u'0';
        // Tests for overflow before multiplying, because an unsigned product would wrap silently.
        // For a positive number with magnitude 922337203685477580, the digit 7 passes and gives
        // 9223372036854775807, while the digit 8 lowers the bound to 922337203685477579 and the
        // text is rejected.
        if (magnitude > (limit - digit) / 10) {
            return std::nullopt;
        }
        magnitude = magnitude * 10 + digit;
    }
    if (negative) {
        // The lowest 64-bit value has no positive counterpart, so negating its magnitude as a
        // signed number would overflow; it is returned directly.
        return magnitude == limit ? std::numeric_limits<qint64>::min() : -qint64(magnitude);
    }
    return qint64(magnitude);
}

// Going through double keeps whole numbers exact up to 2^53, far above the page numbers and zoom
// percentages passed in here.
QString decimal(qint64 value) {
    return ostrel::formatFixed(double(value), 0);
}

// The thin upright line between groups of controls.
class BarDivider : public QWidget {
  public:
    // The width is 7: one pixel of line with 3 clear pixels on either side. The offset of 3 in
    // paintEvent has to match this margin.
    explicit BarDivider(QWidget* parent) : QWidget(parent) { setFixedSize(1 + 2 * 3, 16); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(QRect(3, 0, 1, height()), withOpacity(systemColor(SystemColor::label), 0.15));
    }
};

// A side group: its content keeps its own width at the leading or trailing edge and is clipped
// by the group, which a layout may narrow to nothing.
class ClipGroup : public QWidget {
  public:
    ClipGroup(Qt::AlignmentFlag edge, QWidget* parent) : QWidget(parent), m_edge(edge), m_content(new QWidget(this)) {
        auto* layout = new QHBoxLayout(m_content);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(2);
        // With the Ignored policy the parent layout does not hold the group to its size hint, and
        // minimumSizeHint reports a width of 0. Together they let the bar shrink the group below
        // the width of its content.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }

    // The cast relies on the constructor, which gives the content widget a QHBoxLayout.
    QHBoxLayout* contentLayout() const { return static_cast<QHBoxLayout*>(m_content->layout()); }
    QSize sizeHint() const override { return m_content->sizeHint(); }
    QSize minimumSizeHint() const override { return {0, m_content->minimumSizeHint().height()}; }

  protected:
    bool event(QEvent* event) override {
        // The content asks for a new size (a longer scale label, say).
        if (event->type() == QEvent::LayoutRequest) {
            // The group has no layout of its own, since a layout would squeeze the content instead
            // of clipping it. It therefore has to answer the content's request itself: reposition
            // first, then tell the parent layout that the hint changed.
            place();
            updateGeometry();
        }
        return QWidget::event(event);
    }
    void resizeEvent(QResizeEvent*) override { place(); }

  private:
    void place() {
        const QSize hint = m_content->sizeHint();
        // At the trailing edge x turns negative once the group is too narrow. With a width of 20
        // and content of 24 it is -4, so the first 4 pixels are cut off and the right edge stays
        // in line.
        const int x = m_edge == Qt::AlignLeft ? 0 : width() - hint.width();
        m_content->setGeometry(x, 0, hint.width(), height());
    }

    Qt::AlignmentFlag m_edge;
    QWidget* m_content;
};

QHBoxLayout* groupLayout(QWidget* group) {
    auto* layout = new QHBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    return layout;
}

} // namespace

// The left group: its controls at their own widths from the leading edge, clusters set off by
// dividers. When the group is narrower than they need, whole buttons fold into the menu of a
// button at the group's end, lowest rank first, so no control is ever cut in part; controls
// without a rank (the scale menu) never fold and narrow last.
class FoldingGroup : public QWidget {
  public:
    // The fold button is passed in ready made, but becomes a child here and stays hidden until
    // place() finds that the controls do not fit. Its width must already be set, because span()
    // reads the actual width and not a hint.
    FoldingGroup(QWidget* foldButton, QWidget* parent) : QWidget(parent), m_fold(foldButton) {
        m_fold->setParent(this);
        m_fold->hide();
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }

    // A control of the current cluster; `foldRank` orders the folding (lowest first), none never.
    void add(QWidget* widget, std::optional<int> foldRank) {
        widget->setParent(this);
        // The number of dividers added so far serves as the cluster number, so the order of add()
        // and addDivider() calls defines the clusters. Cluster 0 has no divider before it, and a
        // later cluster c is preceded by divider c - 1.
        m_items.append({widget, int(m_dividers.size()), foldRank});
    }
    // Starts the next cluster.
    void addDivider(QWidget* divider) {
        divider->setParent(this);
        m_dividers.append(divider);
    }

    // The folded controls in display order, each with its cluster.
    QList<std::pair<QWidget*, int>> folded() const {
        QList<std::pair<QWidget*, int>> all;
        for (const Item& item : m_items) {
            // The hidden state that place() sets is the sole record of what is folded. isHidden()
            // is used because isVisible() would also be false for every control while the bar
            // itself is off screen.
            if (item.widget->isHidden()) {
                all.append({item.widget, item.cluster});
            }
        }
        return all;
    }

    // The hint is the width with every control shown and no fold button, which is the width from
    // which nothing needs to fold.
    QSize sizeHint() const override { return {span(QList<bool>(m_items.size(), true), false), 22}; }
    QSize minimumSizeHint() const override { return {0, 22}; }

  protected:
    bool event(QEvent* event) override {
        // A control asks for a new size (a longer scale label, say).
        if (event->type() == QEvent::LayoutRequest) {
            place();
            updateGeometry();
        }
        return QWidget::event(event);
    }
    void resizeEvent(QResizeEvent*) override { place(); }

  private:
    struct Item {
        QWidget* widget;
        int cluster;
        std::optional<int> foldRank;
    };
    static constexpr int spacing = 2;

    // Respects the limits set on the control as well as its hint. A scale menu that asks for 210
    // pixels counts as 160, the maximum the bar sets on it.
    static int naturalWidth(const QWidget* widget) {
        return std::clamp(widget->sizeHint().width(), widget->minimumWidth(), widget->maximumWidth());
    }

    // The width the shown controls take, with their dividers and, when asked, the fold button.
    int span(const QList<bool>& shown, bool withFold) const {
        // This must add up widths exactly as place() lays them out, or the folding decision and
        // the result would disagree. Two 24 pixel buttons take 24 + 2 + 24 = 50 in one cluster,
        // and 24 + 2 + 7 + 2 + 24 = 59 with a divider between them.
        int x = 0;
        int cluster = -1;
        for (qsizetype i = 0; i < m_items.size(); ++i) {
            if (!shown[i]) {
                continue;
            }
            if (cluster >= 0) {
                x += spacing;
                if (m_items[i].cluster != cluster) {
                    // The divider in front of the control's own cluster is the one counted. If a
                    // cluster between two shown ones is folded completely, just one divider
                    // remains between them.
                    x += m_dividers[m_items[i].cluster - 1]->width() + spacing;
                }
            }
            x += naturalWidth(m_items[i].widget);
            cluster = m_items[i].cluster;
        }
        if (withFold) {
            // The gap before the fold button is left out when no control is shown, since there is
            // nothing to separate it from.
            x += (cluster >= 0 ? spacing : 0) + m_fold->width();
        }
        return x;
    }

    // Decides afresh from the current width, starting with everything shown, so buttons return
    // when the bar widens. It first picks the controls to show, then takes any remaining shortage
    // from the unranked ones, and finally moves, shows or hides the widgets.
    void place() {
        QList<bool> shown(m_items.size(), true);
        // The first test leaves the fold button out, because that button is needed only once
        // something folds. Otherwise a group that fits exactly would fold a button merely to make
        // room for the menu.
        const bool folding = span(shown, false) > width();
        if (folding) {
            QList<qsizetype> order;
            for (qsizetype i = 0; i < m_items.size(); ++i) {
                if (m_items[i].foldRank) {
                    order.append(i);
                }
            }
            // The sort is stable, so controls with equal ranks would fold in display order.
            std::stable_sort(order.begin(), order.end(),
                             [this](qsizetype a, qsizetype b) { return *m_items[a].foldRank < *m_items[b].foldRank; });
            for (const qsizetype i : std::as_const(order)) {
                // The fold button now counts too. Three 24 pixel buttons in one cluster need 76;
                // at a width of 70 folding one leaves 50 + 26 = 76, still too much, and folding a
                // second leaves 24 + 26 = 50, where the loop stops.
                if (span(shown, true) <= width()) {
                    break;
                }
                shown[i] = false;
            }
        }
        // What still does not fit comes out of the controls that never fold.
        int excess = std::max(0, span(shown, folding) - width());

        // Dividers start as not shown and are marked when a visible control needs one in front of
        // it, so a folded cluster leaves no stray line at an end.
        QList<bool> dividerShown(m_dividers.size(), false);
        int x = 0;
        int cluster = -1;
        for (qsizetype i = 0; i < m_items.size(); ++i) {
            QWidget* widget = m_items[i].widget;
            if (!shown[i]) {
                widget->hide();
                continue;
            }
            if (cluster >= 0) {
                x += spacing;
                if (m_items[i].cluster != cluster) {
                    QWidget* divider = m_dividers[m_items[i].cluster - 1];
                    divider->move(x, (height() - divider->height()) / 2);
                    dividerShown[m_items[i].cluster - 1] = true;
                    x += divider->width() + spacing;
                }
            }
            int w = naturalWidth(widget);
            if (!m_items[i].foldRank && excess > 0) {
                // A control can give up no more than its own width; what remains of the excess
                // passes to the next unranked one.
                const int given = std::min(excess, w);
                w -= given;
                excess -= given;
            }
            // The height follows the control's hint and limits but not beyond the group, and the
            // control is then centred vertically.
            const int h = std::min(
                std::clamp(widget->sizeHint().height(), widget->minimumHeight(), widget->maximumHeight()), height());
            widget->setGeometry(x, (height() - h) / 2, w, h);
            widget->show();
            x += w;
            cluster = m_items[i].cluster;
        }
        for (qsizetype k = 0; k < m_dividers.size(); ++k) {
            m_dividers[k]->setVisible(dividerShown[k]);
        }
        if (folding) {
            x += cluster >= 0 ? spacing : 0;
            m_fold->move(x, (height() - m_fold->height()) / 2);
        }
        // Set on every pass, so the button also disappears again when the group has become wide
        // enough.
        m_fold->setVisible(folding);
    }

    QWidget* m_fold;
    QList<Item> m_items;
    QList<QWidget*> m_dividers;
};

// An icon button of the bar: white on the accent fill while active, else the primary colour
// at 85 %; dimmed while disabled, as any disabled button.
class NavButton : public KestrinButtonStyle {
  public:
    NavButton(const QString& symbol, QWidget* parent)
        : KestrinButtonStyle(false, KestrinButtonSurface::panel, 4, parent),
          m_symbol(new SymbolView(symbol, symbolSize, QColor())) {
        setLabel(m_symbol);
        setFixedSize(24, 22);
        recolor();
    }

    SymbolView* symbolView() const { return m_symbol; }
    void setActive(bool active) {
        // The selected state has to change before recolor(), which reads it back.
        setSelected(active);
        recolor();
    }

  protected:
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange) {
            // The symbol carries an explicit colour, so it does not follow the palette or the
            // enabled state unless it is set again here.
            recolor();
        }
        KestrinButtonStyle::changeEvent(event);
    }

  private:
    void recolor() {
        // The disabled test comes first, so a button that is both selected and disabled appears
        // dimmed rather than white.
        if (!isEnabled()) {
            m_symbol->setColor(palette().color(QPalette::Disabled, QPalette::WindowText));
        } else if (isSelected()) {
            m_symbol->setColor(Qt::white);
        } else {
            m_symbol->setColor(withOpacity(systemColor(SystemColor::label), 0.85));
        }
    }

    SymbolView* m_symbol;
};

NavigationBar::NavigationBar(DocumentSession& session, WorkspaceModel& workspace, QList<int> zoomStops,
                             QWidget* parent)
    : QWidget(parent), m_session(&session), m_workspace(workspace) {
    setFixedHeight(barHeight);
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, systemColor(SystemColor::windowBackground));
    setPalette(background);

    // The fold button must exist before the folding group, whose constructor adopts it.
    m_foldButton = new NavButton(QStringLiteral("ellipsis"), this);
    m_foldButton->setToolTip(QStringLiteral("More"));
    m_foldMenu = new QMenu(m_foldButton);
    // The menu is filled just before it opens, so it matches what is folded and which buttons are
    // active or enabled at that moment.
    connect(m_foldMenu, &QMenu::aboutToShow, this, &NavigationBar::buildFoldMenu);
    connect(m_foldButton, &QAbstractButton::clicked, this,
            [this] { m_foldMenu->popup(m_foldButton->mapToGlobal(QPoint(0, m_foldButton->height()))); });
    m_folding = new FoldingGroup(m_foldButton, this);
    auto* right = new ClipGroup(Qt::AlignRight, this);
    m_left = m_folding;
    m_right = right;
    m_center = new QWidget(this);
    // The centre keeps its hinted width, so a narrow bar takes space from the side groups first.
    m_center->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);

    // Left group. The ranks say what folds first when it is narrow: the buttons the toolbar and
    // the zoom menu also offer, then the rest from the trailing end.
    FoldingGroup* row = m_folding;
    m_scaleMenu = new ScaleMenu(session, workspace);
    m_scaleMenu->setMaximumWidth(scaleMenuMaxWidth);
    // No rank means the scale menu stays in the bar; it could not go into the fold menu anyway,
    // which is built from icon buttons.
    row->add(m_scaleMenu, std::nullopt);
    row->addDivider(new BarDivider(this));
    // Pressing the split button that is already active goes back to none, so each of the two works
    // as a toggle. The lambda is copied into the click handlers because it is a local that ends
    // with the constructor.
    const auto setSplit = [this](SplitMode pressed) {
        m_workspace.setSplitMode(m_workspace.splitMode() == pressed ? SplitMode::none : pressed);
    };
    row->add(m_splitVertical = navButton(QStringLiteral("rectangle.split.1x2"), QStringLiteral("Split Vertical"),
                                         std::nullopt, [setSplit] { setSplit(SplitMode::vertical); }),
             15);
    row->add(m_splitHorizontal = navButton(QStringLiteral("rectangle.split.1x2"), QStringLiteral("Split Horizontal"),
                                           std::nullopt, [setSplit] { setSplit(SplitMode::horizontal); }),
             14);
    // Both split buttons use the same symbol, told apart by this quarter turn. buildFoldMenu()
    // repeats the rotation for the menu icon.
    m_splitHorizontal->symbolView()->setRotation(90);
    row->add(m_unsplit = navButton(QStringLiteral("rectangle"), QStringLiteral("Unsplit"), std::nullopt,
                                   [this] { m_workspace.setSplitMode(SplitMode::none); }),
             13);
    row->addDivider(new BarDivider(this));
    const auto tool = [this](EditorTool t) { return [this, t] { m_workspace.selectTool(t); }; };
    // Returns a handler that holds its own copy of the command and looks at the session when
    // clicked, not when built. The centre buttons and the zoom menu use it too.
    const auto request = [this](ViewCommand command) {
        return [this, command] {
            if (m_session) {
                m_session->request(command);
            }
        };
    };
    row->add(m_pointer = navButton(QStringLiteral("arrow.up.left.and.arrow.down.right"), QStringLiteral("Pointer"),
                                   QStringLiteral("V"), tool(EditorTool::pointer)),
             0);
    row->add(m_select = navButton(QStringLiteral("cursorarrow"), QStringLiteral("Select"), std::nullopt,
                                  tool(EditorTool::select)),
             1);
    row->add(m_pan = navButton(QStringLiteral("hand.raised"), QStringLiteral("Pan"), std::nullopt,
                               tool(EditorTool::hand)),
             2);
    row->add(navButton(QStringLiteral("plus.magnifyingglass"), QStringLiteral("Zoom In"), QStringLiteral("\u2318="),
                       request(ViewCommand::ZoomIn{})),
             3);
    row->add(navButton(QStringLiteral("minus.magnifyingglass"), QStringLiteral("Zoom Out"), QStringLiteral("\u2318-"),
                       request(ViewCommand::ZoomOut{})),
             4);
    // The rank departs from the display order: this button outlasts the zoom and fit buttons
    // around it, because the zoom menu in the centre has no entry for it.
    row->add(m_zoomRectangle = navButton(QStringLiteral("rectangle.dashed"), QStringLiteral("Zoom Rectangle"),
                                         std::nullopt, tool(EditorTool::zoomRectangle)),
             8);
    row->add(navButton(QStringLiteral("arrow.up.left.and.arrow.down.right"), QStringLiteral("Fit Page"),
                       QStringLiteral("\u23189"), request(ViewCommand::FitPage{})),
             5);
    row->add(navButton(QStringLiteral("arrow.left.and.right"), QStringLiteral("Fit Width"), QStringLiteral("\u23180"),
                       request(ViewCommand::FitWidth{})),
             6);
    row->add(navButton(QStringLiteral("1.magnifyingglass"), QStringLiteral("Actual Size"), QStringLiteral("\u23188"),
                       request(ViewCommand::ActualSize{})),
             7);
    row->addDivider(new BarDivider(this));
    const auto layoutMode = [this](PageLayoutMode mode) {
        return [this, mode] {
            if (m_session) {
                m_session->setPageLayout(mode);
            }
        };
    };
    row->add(m_singlePage = navButton(QStringLiteral("doc"), QStringLiteral("Single Page"), std::nullopt,
                                      layoutMode(PageLayoutMode::single)),
             12);
    row->add(m_continuous = navButton(QStringLiteral("rectangle.split.1x2"), QStringLiteral("Continuous"),
                                      std::nullopt, layoutMode(PageLayoutMode::continuous)),
             11);
    row->add(m_twoPages = navButton(QStringLiteral("book"), QStringLiteral("Two Pages"), std::nullopt,
                                    layoutMode(PageLayoutMode::twoUp)),
             10);
    row->add(navButton(QStringLiteral("rotate.right"), QStringLiteral("Rotate View"), std::nullopt,
                       [this] {
                           if (m_session) {
                               m_session->rotatePageClockwise();
                           }
                       }),
             9);

    // Centre group.
    QHBoxLayout* center = groupLayout(m_center);
    // Page commands count from 0, while the page field counts from 1.
    center->addWidget(m_firstPage = navButton(QStringLiteral("backward.end"), QStringLiteral("First Page"),
                                              std::nullopt, request(ViewCommand::GoToPage{0})));
    center->addWidget(m_previousPage = navButton(QStringLiteral("chevron.left"), QStringLiteral("Previous Page"),
                                                 std::nullopt, [this] { stepPage(-1); }));
    m_pageField = new QLineEdit(QStringLiteral("1"), this);
    m_pageField->setObjectName(QStringLiteral("pageField"));
    m_pageField->setPlaceholderText(QStringLiteral("Page"));
    m_pageField->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_pageField->setFixedWidth(36);
    connect(m_pageField, &QLineEdit::returnPressed, this, &NavigationBar::commitPage);
    center->addWidget(m_pageField);
    m_pageCount = new QLabel(this);
    m_pageCount->setObjectName(QStringLiteral("pageCount"));
    m_pageCount->setFont(systemFont(11));
    center->addWidget(m_pageCount);
    center->addWidget(m_nextPage = navButton(QStringLiteral("chevron.right"), QStringLiteral("Next Page"),
                                             std::nullopt, [this] { stepPage(1); }));
    center->addWidget(m_lastPage = navButton(QStringLiteral("forward.end"), QStringLiteral("Last Page"), std::nullopt,
                                             [this] {
                                                 if (m_session) {
                                                     // The count is read at the click, so it is current
                                                     // even if pages were added or removed. A document
                                                     // without pages yields page 0 instead of -1.
                                                     const int count = m_session->pdfDocument().pageCount();
                                                     m_session->request(ViewCommand::GoToPage{std::max(count - 1, 0)});
                                                 }
                                             }));
    center->addWidget(new BarDivider(this));
    center->addWidget(m_previousView = navButton(QStringLiteral("chevron.backward"), QStringLiteral("Previous View"),
                                                 std::nullopt, [this] {
                                                     if (m_session) {
                                                         m_session->goBackView();
                                                     }
                                                 }));
    center->addWidget(m_nextView = navButton(QStringLiteral("chevron.forward"), QStringLiteral("Next View"),
                                             std::nullopt, [this] {
                                                 if (m_session) {
                                                     m_session->goForwardView();
                                                 }
                                             }));
    m_zoomMenu = new QToolButton(this);
    m_zoomMenu->setObjectName(QStringLiteral("zoomMenu"));
    m_zoomMenu->setAutoRaise(true);
    m_zoomMenu->setPopupMode(QToolButton::InstantPopup);
    // Without a focus policy a click on the menu does not take the keyboard focus away from where
    // the user was working.
    m_zoomMenu->setFocusPolicy(Qt::NoFocus);
    m_zoomMenu->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* zoom = new QMenu(m_zoomMenu);
    for (int stop : zoomStops) {
        // Stops are whole percentages, while the command takes a factor: 125 is labelled as 125%
        // and sent as 1.25.
        zoom->addAction(decimal(stop) + u'%', this, request(ViewCommand::SetZoom{double(stop) / 100}));
    }
    zoom->addSeparator();
    zoom->addAction(QStringLiteral("Zoom In"), this, request(ViewCommand::ZoomIn{}));
    zoom->addAction(QStringLiteral("Zoom Out"), this, request(ViewCommand::ZoomOut{}));
    zoom->addAction(QStringLiteral("Fit Page"), this, request(ViewCommand::FitPage{}));
    zoom->addAction(QStringLiteral("Fit Width"), this, request(ViewCommand::FitWidth{}));
    zoom->addAction(QStringLiteral("Actual Size"), this, request(ViewCommand::ActualSize{}));
    m_zoomMenu->setMenu(zoom);
    center->addWidget(m_zoomMenu);

    // Right group.
    right->contentLayout()->addWidget(m_sync = navButton(QStringLiteral("arrow.triangle.2.circlepath"),
                                                         QStringLiteral("Sync"), std::nullopt,
                                                         [this] { m_workspace.setSyncViews(!m_workspace.syncViews()); }));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 0, 6, 0);
    layout->setSpacing(8);
    // Equal stretch on two groups that ignore their hints gives them equal widths, which keeps the
    // centre in the middle. A bar 900 wide with a centre of 300 loses 12 to margins and 16 to
    // spacing, leaving 286 for each side.
    layout->addWidget(m_left, 1);
    layout->addWidget(m_center, 0, Qt::AlignVCenter);
    layout->addWidget(m_right, 1);

    // A page change from any source overwrites the page field, including text typed there but not
    // yet entered, and updates the buttons that depend on the position.
    connect(&session, &DocumentSession::currentPageIndexChanged, this, [this] {
        showCurrentPage();
        refreshPages();
    });
    connect(&session, &DocumentSession::zoomPercentChanged, this, &NavigationBar::refreshZoom);
    connect(&session, &DocumentSession::canGoBackChanged, this, &NavigationBar::refreshHistory);
    connect(&session, &DocumentSession::canGoForwardChanged, this, &NavigationBar::refreshHistory);
    connect(&session, &DocumentSession::pageLayoutChanged, this, &NavigationBar::refreshActive);
    connect(&workspace, &WorkspaceModel::toolChanged, this, &NavigationBar::refreshActive);
    connect(&workspace, &WorkspaceModel::splitModeChanged, this, &NavigationBar::refreshActive);
    connect(&workspace, &WorkspaceModel::syncViewsChanged, this, &NavigationBar::refreshActive);

    // The signals report changes only, so the starting state is read once here. The page field is
    // not among these; it holds 1 until showEvent() fills it in.
    refreshPages();
    refreshActive();
    refreshHistory();
    refreshZoom();
}

// The bar is the first parent, and the group or layout that receives the button takes it over. The
// bar is also the context of the connection, so the action is dropped when the bar goes.
NavButton* NavigationBar::navButton(const QString& symbol, const QString& tooltip,
                                    const std::optional<QString>& shortcut, std::function<void()> action) {
    auto* button = new NavButton(symbol, this);
    button->setToolTip(kestrinTooltip(tooltip, shortcut));
    connect(button, &QAbstractButton::clicked, this, std::move(action));
    return button;
}

QAbstractButton* NavigationBar::foldButton() const {
    return m_foldButton;
}

QList<QAbstractButton*> NavigationBar::foldedButtons() const {
    QList<QAbstractButton*> buttons;
    for (const auto& [widget, cluster] : m_folding->folded()) {
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            buttons.append(button);
        }
    }
    return buttons;
}

// Rebuilds the menu from the folded buttons, in display order and with a separator where the
// cluster changes. The entries are copies of the buttons' state, and triggering one clicks the
// real button.
void NavigationBar::buildFoldMenu() {
    m_foldMenu->clear();
    int lastCluster = -1;
    for (const auto& [widget, cluster] : m_folding->folded()) {
        // NavButton declares no Q_OBJECT, so qobject_cast cannot be used to find it;
        // foldedButtons() can use it because it asks for QAbstractButton.
        auto* button = dynamic_cast<NavButton*>(widget);
        if (!button) {
            continue;
        }
        // The test against -1 prevents a separator at the top, and clusters with nothing folded
        // add none.
        if (lastCluster >= 0 && cluster != lastCluster) {
            m_foldMenu->addSeparator();
        }
        lastCluster = cluster;
        const SymbolView* symbol = button->symbolView();
        QPixmap icon = SymbolIcons::pixmap(symbol->symbol(), symbolSize, systemColor(SystemColor::label),
                                           devicePixelRatioF());
        if (symbol->rotation() != 0) {
            icon = icon.transformed(QTransform().rotate(symbol->rotation()), Qt::SmoothTransformation);
        }
        QAction* action = m_foldMenu->addAction(QIcon(icon), button->toolTip());
        // An entry is checkable only while its button is active, so the others carry no empty
        // check box.
        action->setCheckable(button->isSelected());
        action->setChecked(button->isSelected());
        action->setEnabled(button->isEnabled());
        // Clicking the hidden button runs the same handler as a click in the bar, so no action has
        // to be written twice.
        connect(action, &QAction::triggered, button, [button] { button->click(); });
    }
}

void NavigationBar::showEvent(QShowEvent* event) {
    // Coming on screen, not the window coming back from the task bar.
    if (!event->spontaneous()) {
        showCurrentPage();
    }
    QWidget::showEvent(event);
}

void NavigationBar::showCurrentPage() {
    if (m_session) {
        // Widened before adding 1, so the sum cannot overflow an int. Index 0 is shown as 1.
        m_pageField->setText(decimal(qint64(m_session->currentPageIndex()) + 1));
    }
}

// Accepts a whole number from 1 to the page count and asks the session for that page. Anything
// else, such as 12 in a document of 10 pages, blank text or a number beyond 64 bits, puts the
// current page back in the field. With no pages, no number is accepted.
void NavigationBar::commitPage() {
    if (!m_session) {
        return;
    }
    const std::optional<qint64> n = parseInteger(m_pageField->text());
    const int count = m_session->pdfDocument().pageCount();
    if (n && *n >= 1 && *n <= count) {
        // The field follows the page change, if there is one.
        m_session->request(ViewCommand::GoToPage{int(*n - 1)});
        return;
    }
    showCurrentPage();
}

void NavigationBar::stepPage(int step) {
    if (!m_session) {
        return;
    }
    const int count = m_session->pdfDocument().pageCount();
    // Without this, the clamp below would yield -1 for an empty document.
    if (count <= 0) {
        return;
    }
    // Steps past either end stay on the end page: from index 9 of 10 pages a step of 1 gives 9,
    // and from index 0 a step of -1 gives 0.
    const qint64 target = std::min<qint64>(count - 1, std::max<qint64>(qint64(m_session->currentPageIndex()) + step, 0));
    m_session->request(ViewCommand::GoToPage{int(target)});
}

void NavigationBar::refreshPages() {
    if (!m_session) {
        return;
    }
    const int index = m_session->currentPageIndex();
    const int count = m_session->pdfDocument().pageCount();
    // An empty document is shown as "/ 1", which agrees with the 1 in the field. The buttons use
    // the true count, so with index 0 and no pages all four are disabled.
    m_pageCount->setText(QStringLiteral("/ ") + decimal(std::max(count, 1)));
    m_firstPage->setEnabled(index > 0);
    m_previousPage->setEnabled(index > 0);
    m_nextPage->setEnabled(index < count - 1);
    m_lastPage->setEnabled(index < count - 1);
}

// Reads every active state afresh, whichever signal called it. The split, tool and sync buttons
// depend on the workspace alone and update even without a session; with a tool that has no button
// here, none of the tool buttons is lit.
void NavigationBar::refreshActive() {
    const SplitMode split = m_workspace.splitMode();
    m_splitVertical->setActive(split == SplitMode::vertical);
    m_splitHorizontal->setActive(split == SplitMode::horizontal);
    m_unsplit->setActive(split == SplitMode::none);
    const EditorTool tool = m_workspace.tool();
    m_pointer->setActive(tool == EditorTool::pointer);
    m_select->setActive(tool == EditorTool::select);
    m_pan->setActive(tool == EditorTool::hand);
    m_zoomRectangle->setActive(tool == EditorTool::zoomRectangle);
    if (m_session) {
        const PageLayoutMode layout = m_session->pageLayout();
        m_singlePage->setActive(layout == PageLayoutMode::single);
        m_continuous->setActive(layout == PageLayoutMode::continuous);
        m_twoPages->setActive(layout == PageLayoutMode::twoUp);
    }
    m_sync->setActive(m_workspace.syncViews());
}

void NavigationBar::refreshHistory() {
    if (m_session) {
        m_previousView->setEnabled(m_session->canGoBack());
        m_nextView->setEnabled(m_session->canGoForward());
    }
}

void NavigationBar::refreshZoom() {
    if (m_session) {
        // The label shows the actual zoom, which need not be one of the stops in the menu, for
        // instance after fitting the page.
        m_zoomMenu->setText(decimal(m_session->zoomPercent()) + u'%');
    }
}

} // namespace kestrin
