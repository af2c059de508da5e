/*
 * Builds the style controls of one document once in the constructor, then only updates them in
 * place. A choice in a picker, menu or toggle becomes a StyleEdit that edit() hands to the
 * workspace; the controls do not set their own new look. Signals from the session and the
 * workspace lead back to refresh(), which reads the style again and sets texts, icons, checks and
 * visibility. The kind of the first selected markup, or else of the tool, decides which groups of
 * controls appear. The menu helpers at the top tie each item to a value, so refresh() can find the
 * item to check by comparing values.
 */
#include "chrome/ToolbarProperties.h"

#include "markup/MarkupLineEnding.h"
#include "markup/MarkupStrokePattern.h"
#include "markup/MarkupTextAlignment.h"
#include "session/DocumentSession.h"
#include "support/EnumNames.h"
#include "support/NumberFormat.h"
#include "tools/EditorTool.h"
#include "view/SidePanel.h"
#include "widgets/InlineColorPicker.h"
#include "widgets/KestrinButtonStyle.h"
#include "widgets/KestrinTooltip.h"
#include "widgets/SymbolIcons.h"
#include "widgets/SymbolView.h"
#include "widgets/SystemColors.h"
#include "widgets/TextStyles.h"
#include "workspace/StyleEdits.h"
#include "workspace/WorkspaceModel.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolButton>

namespace kestrin {

namespace {

using ostrel::MarkupKind;
using ostrel::MarkupLineEnding;
using ostrel::MarkupStrokePattern;
using ostrel::MarkupTextAlignment;
using ostrel::RGBA;
using ostrel::formatFixed;

// The values offered in the menus, not limits on a style. A width of 5 from elsewhere still shows
// as the button's text, while no item is checked.
const double lineWidths[] = {0.5, 1, 1.5, 2, 3, 4, 6, 8, 12};
const double opacities[] = {0.25, 0.5, 0.75, 1};
const int fontSizes[] = {8, 10, 12, 14, 18, 24, 36};
constexpr int menuIconSize = 13;

// Slightly dimmed white for everything at rest. refresh() uses full white for a toggle that is on,
// so the two states differ in brightness too.
QColor foreground() {
    return withOpacity(Qt::white, 0.9);
}

// A borderless menu button that opens its menu at once and draws no menu arrow.
class MenuButton : public QToolButton {
  public:
    using QToolButton::QToolButton;

  protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionToolButton option;
        initStyleOption(&option);
        // Cleared only in the option used for painting: the button itself keeps its menu and still
        // opens it.
        option.features &= ~QStyleOptionToolButton::HasMenu;
        painter.drawComplexControl(QStyle::CC_ToolButton, option);
    }
};

// An item that shows a check while its value is the one the bar shows.
QAction* addChoice(QToolButton* button, const QString& title, const QVariant& value) {
    QMenu* menu = button->menu();
    // The group is stored as a child of the menu, so the first item creates it and later ones find
    // it. One shared group makes the items exclude each other; a group for each item would let
    // several stay checked.
    auto* group = menu->findChild<QActionGroup*>();
    if (!group) {
        group = new QActionGroup(menu);
    }
    QAction* action = menu->addAction(title);
    action->setCheckable(true);
    // The value travels with the item, and checkChoice() later compares it with the shown value.
    // It must therefore be stored in the same form that refresh() passes in.
    action->setData(value);
    group->addAction(action);
    return action;
}

// Checks the item of `value`, or none when the value is not one of the items.
void checkChoice(QToolButton* button, const QVariant& value) {
    for (QAction* action : button->menu()->actions()) {
        // setChecked() emits toggled but not triggered, and the edits hang on triggered. Checking
        // items during a refresh therefore starts no new edit and no loop.
        action->setChecked(action->data() == value);
    }
}

void setSymbol(QToolButton* button, const QString& symbol) {
    button->setIcon(QIcon(SymbolIcons::pixmap(symbol, menuIconSize, foreground(), button->devicePixelRatioF())));
}

QString patternSymbol(MarkupStrokePattern pattern) {
    // There is no default case, so a compiler can warn when a new enumerator has no symbol.
    switch (pattern) {
    case MarkupStrokePattern::solid:
        return QStringLiteral("line.diagonal");
    case MarkupStrokePattern::dashed:
        return QStringLiteral("minus");
    case MarkupStrokePattern::dotted:
        return QStringLiteral("ellipsis");
    case MarkupStrokePattern::cloud:
        return QStringLiteral("cloud");
    }
    return {};
}

QString alignmentSymbol(MarkupTextAlignment alignment) {
    switch (alignment) {
    case MarkupTextAlignment::left:
        return QStringLiteral("text.alignleft");
    case MarkupTextAlignment::center:
        return QStringLiteral("text.aligncenter");
    case MarkupTextAlignment::right:
        return QStringLiteral("text.alignright");
    }
    return {};
}

// Decides only whether the fill picker is visible. A kind not listed falls to the default and gets
// no picker, so a new kind with a fill must be added here.
bool hasFill(MarkupKind kind) {
    using enum MarkupKind;
    switch (kind) {
    case highlight:
    case textBox:
    case callout:
    case cloud:
    case cumulus:
    case rectangle:
    case ellipse:
    case polygon:
    case area:
    case count:
        return true;
    default:
        return false;
    }
}

bool hasLineEnds(MarkupKind kind) {
    return kind == MarkupKind::line || kind == MarkupKind::arrow || kind == MarkupKind::length;
}

// The three tests are independent of each other: a count shows both fill and text controls, while
// a line shows line ends and neither of those.
bool hasText(MarkupKind kind) {
    using enum MarkupKind;
    return kind == textBox || kind == callout || kind == cumulus || kind == count;
}

// One line, cut with an ellipsis at the width the bar allows.
void setElided(QLabel* label, const QString& text, int maxWidth) {
    // The text is cut once, for the font the label has now. Callers pass the same width they gave
    // boundedLabel(), such as 220 for the name; with a larger one the label would clip the text
    // before the ellipsis.
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, maxWidth));
}

QLabel* boundedLabel(QWidget* parent, int maxWidth) {
    auto* label = new QLabel(parent);
    label->setMaximumWidth(maxWidth);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    return label;
}

QHBoxLayout* row(QWidget* widget) {
    // Constructing the layout with the widget also installs it there, which lets addMenu() and
    // addToggle() reach it again through m_controls->layout().
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->setAlignment(Qt::AlignVCenter);
    return layout;
}

} // namespace

// The order of the steps matters. m_controls needs its layout before the first addMenu(), controls
// appear on the bar in the order they are created, and refresh() comes last because it touches
// nearly all of them without null checks.
ToolbarProperties::ToolbarProperties(WorkspaceModel& workspace, DocumentSession& session, QStringList fontNames,
                                     QWidget* parent)
    : QWidget(parent), m_workspace(workspace), m_session(&session), m_fontNames(std::move(fontNames)) {
    setFont(systemFont(11));
    QPalette colours = palette();
    // Child widgets inherit these colours: labels draw with WindowText and tool buttons with
    // ButtonText.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
        colours.setColor(role, foreground());
    }
    setPalette(colours);
    // Appears over parts that have no tooltip of their own, since Qt passes an unanswered tooltip
    // event on to the parent.
    setToolTip(QStringLiteral("Properties"));

    auto* layout = row(this);
    m_controls = new QWidget(this);
    m_summary = new QWidget(this);
    layout->addWidget(m_controls);
    layout->addWidget(m_summary);
    QHBoxLayout* controls = row(m_controls);

    // Both pickers get this one source, so a colour remembered through either is among the recent
    // colours of both.
    const RecentColorSource recents{[this] { return m_workspace.recentColors(); },
                                    [this](const RGBA& color) { m_workspace.rememberColor(color); }};

    InlineColorPickerFields stroke;
    // A function rather than a value, so the picker gets the current style whenever it asks.
    // setColor only edits the style; adding to the recent colours is left to onCommit.
    stroke.color = [this] { return shownStyle().stroke; };
    stroke.setColor = [this](const RGBA& color) { edit(StyleEdits::stroke(color)); };
    stroke.compact = true;
    stroke.onCommit = [this](const RGBA& color) { m_workspace.rememberColor(color); };
    m_stroke = new InlineColorPicker(std::move(stroke), recents, m_controls);
    m_stroke->swatchButton()->setToolTip(QStringLiteral("Stroke color"));
    controls->addWidget(m_stroke);

    InlineColorPickerFields fill;
    // Without a fill the picker starts from the stroke, faint.
    fill.color = [this] {
        // This is only a colour to show: an opaque red stroke without a fill gives red at alpha
        // 0.2. The style stays without a fill until barFill() is applied, and refresh() marks the
        // picker as having no colour.
        const ostrel::MarkupStyle style = shownStyle();
        return style.fill.value_or(style.stroke.withAlpha(0.2));
    };
    fill.setColor = [this](const RGBA& color) { edit(StyleEdits::barFill(color)); };
    fill.allowsNoColor = true;
    fill.onNoColor = [this] { edit(StyleEdits::barFill(std::nullopt)); };
    fill.showsOpacity = true;
    fill.compact = true;
    fill.onCommit = [this](const RGBA& color) {
        // Unlike the stroke's commit, this one also applies the colour, so a colour committed
        // without a setColor before it still becomes the fill.
        edit(StyleEdits::barFill(color));
        m_workspace.rememberColor(color);
    };
    m_fill = new InlineColorPicker(std::move(fill), recents, m_controls);
    m_fill->swatchButton()->setToolTip(QStringLiteral("Fill color"));
    controls->addWidget(m_fill);

    m_lineWidth = addMenu(QStringLiteral("Line width"));
    m_lineWidth->setMinimumWidth(22);
    for (const double width : lineWidths) {
        // Each lambda captures its own copy of the width, so the item keeps its value after the
        // loop. The item's data holds the number itself, not the title, for checkChoice().
        connect(addChoice(m_lineWidth, formatFixed(width, 1) + QStringLiteral(" pt"), width), &QAction::triggered,
                this, [this, width] { edit(StyleEdits::lineWidth(width)); });
    }

    m_lineStyle = addMenu(QStringLiteral("Line style"));
    m_lineStyle->setFixedWidth(18);
    for (const MarkupStrokePattern pattern : ostrel::allCases<MarkupStrokePattern>()) {
        // The enum value is stored as an int, and refresh() casts the style's value the same way.
        // Both casts must stay alike or no item will match; the line ends and the alignment follow
        // the same rule.
        connect(addChoice(m_lineStyle, ostrel::label(pattern), int(pattern)), &QAction::triggered, this,
                [this, pattern] { edit(StyleEdits::lineStyle(pattern)); });
    }

    m_opacity = addMenu(QStringLiteral("Opacity"));
    m_opacity->setMinimumWidth(34);
    for (const double opacity : opacities) {
        // The item keeps the fraction and only its title is a percentage: 0.25 reads as 25%.
        connect(addChoice(m_opacity, formatFixed(opacity * 100, 0) + QStringLiteral("%"), opacity),
                &QAction::triggered, this, [this, opacity] { edit(StyleEdits::opacity(opacity)); });
    }

    m_lineStart = addMenu(QStringLiteral("Line start"));
    // The icons of the two line end menus are set once here. Unlike the line style's icon they do
    // not follow the value, which shows only as the check in the menu.
    setSymbol(m_lineStart, QStringLiteral("arrow.left.to.line"));
    m_lineEnd = addMenu(QStringLiteral("Line end"));
    setSymbol(m_lineEnd, QStringLiteral("arrow.right.to.line"));
    for (const MarkupLineEnding ending : ostrel::allCases<MarkupLineEnding>()) {
        connect(addChoice(m_lineStart, QStringLiteral("Start: ") + ostrel::label(ending), int(ending)),
                &QAction::triggered, this, [this, ending] { edit(StyleEdits::lineStart(ending)); });
        connect(addChoice(m_lineEnd, QStringLiteral("End: ") + ostrel::label(ending), int(ending)),
                &QAction::triggered, this, [this, ending] { edit(StyleEdits::lineEnd(ending)); });
    }

    // Left without items here, because its list depends on the shown style. The refresh() at the
    // end of the constructor fills it through refreshFontItems().
    m_font = addMenu(QStringLiteral("Font"));
    setSymbol(m_font, QStringLiteral("textformat"));
    m_fontSize = addMenu(QStringLiteral("Font size"));
    m_fontSize->setMinimumWidth(20);
    for (const int size : fontSizes) {
        connect(addChoice(m_fontSize, formatFixed(size, 0) + QStringLiteral(" pt"), double(size)), &QAction::triggered,
                this, [this, size] { edit(StyleEdits::fontSize(size)); });
    }
    m_bold = addToggle(QStringLiteral("bold"), QStringLiteral("Bold"), &ToolbarProperties::toggleBold);
    m_italic = addToggle(QStringLiteral("italic"), QStringLiteral("Italic"), &ToolbarProperties::toggleItalic);
    m_alignment = addMenu(QStringLiteral("Alignment"));
    for (const MarkupTextAlignment alignment : ostrel::allCases<MarkupTextAlignment>()) {
        connect(addChoice(m_alignment, ostrel::label(alignment), int(alignment)), &QAction::triggered, this,
                [this, alignment] { edit(StyleEdits::alignment(alignment)); });
    }

    m_readout = boundedLabel(m_controls, 100);
    controls->addWidget(m_readout);

    m_properties = new KestrinButtonStyle(false, KestrinButtonSurface::chrome, 3, m_controls);
    m_properties->setLabel(new SymbolView(QStringLiteral("sidebar.right"), 11, foreground()));
    m_properties->setFixedSize(22, 20);
    m_properties->setToolTip(kestrinTooltip(QStringLiteral("Show Properties panel"), QStringLiteral("⌘⌥4")));
    // Only ever shows the panel: a second click leaves it shown.
    connect(m_properties, &QAbstractButton::clicked, this,
            [this] { m_workspace.setRightPanel(ostrel::SidePanel::properties); });
    controls->addWidget(m_properties);

    QHBoxLayout* summary = row(m_summary);
    m_name = boundedLabel(m_summary, 220);
    // QWIDGETSIZE_MAX is Qt's largest widget size, so this label is in effect unbounded and its
    // text is set without eliding.
    m_pages = boundedLabel(m_summary, QWIDGETSIZE_MAX);
    m_scale = boundedLabel(m_summary, 180);
    summary->addWidget(m_name);
    summary->addWidget(m_pages);
    summary->addWidget(m_scale);

    // Looping over the signals works because their member pointers have one common type. A signal
    // with other parameters needs its own connect().
    for (const auto signal : {&DocumentSession::selectionChanged, &DocumentSession::stateChanged,
                              &DocumentSession::displayNameChanged, &DocumentSession::scaleLabelChanged}) {
        connect(&session, signal, this, &ToolbarProperties::refresh);
    }
    for (const auto signal : {&WorkspaceModel::toolChanged, &WorkspaceModel::toolStylesChanged,
                              &WorkspaceModel::recentColorsChanged}) {
        connect(&m_workspace, signal, this, &ToolbarProperties::refresh);
    }
    refresh();
}

// Appends to the end of the controls' layout, so the order of the calls is the order on the bar.
QToolButton* ToolbarProperties::addMenu(const QString& tooltip) {
    auto* button = new MenuButton(m_controls);
    button->setAutoRaise(true);
    button->setPopupMode(QToolButton::InstantPopup);
    // Clicking a menu button leaves the keyboard focus where it was, for example in text being
    // typed.
    button->setFocusPolicy(Qt::NoFocus);
    button->setIconSize(QSize(menuIconSize, menuIconSize));
    button->setToolTip(tooltip);
    // setMenu() does not take ownership, so the button is made the menu's parent and deletes it
    // along with itself.
    button->setMenu(new QMenu(button));
    m_controls->layout()->addWidget(button);
    return button;
}

KestrinButtonStyle* ToolbarProperties::addToggle(const QString& symbol, const QString& tooltip,
                                                 void (ToolbarProperties::*action)()) {
    auto* toggle = new KestrinButtonStyle(false, KestrinButtonSurface::chrome, 3, m_controls);
    // The label must be a SymbolView, because refresh() casts it back to one without a check in
    // order to recolour it.
    toggle->setLabel(new SymbolView(symbol, 10, foreground()));
    toggle->setFixedSize(18, 18);
    toggle->setToolTip(tooltip);
    connect(toggle, &QAbstractButton::clicked, this, action);
    m_controls->layout()->addWidget(toggle);
    return toggle;
}

ostrel::MarkupStyle ToolbarProperties::shownStyle() const {
    return currentStyle(m_session, m_workspace);
}

// A selection whose ids match no markup gives an empty list here and falls through to the tool's
// kind, as does a session that has gone.
std::optional<MarkupKind> ToolbarProperties::activeKind() const {
    if (m_session) {
        const QList<ostrel::Markup> selected = m_session->selectedMarkups();
        if (!selected.isEmpty()) {
            return selected.first().kind;
        }
    }
    return ostrel::markupKind(m_workspace.tool());
}

// Tests the selected ids, not the markups found for them. With such an id and a tool that makes no
// markups this is true while activeKind() is empty; the stroke, width, pattern and opacity then
// show, but no fill, line ends or text controls.
bool ToolbarProperties::showsControls() const {
    return (m_session && !m_session->selection().isEmpty()) || ostrel::markupKind(m_workspace.tool()).has_value();
}

QStringList ToolbarProperties::fontChoices() const {
    const QString shown = shownStyle().fontName;
    // With A and B in the list and C shown, the result is C, A, B. The list is never empty, and
    // the shown font always has an item to check.
    return m_fontNames.contains(shown) ? m_fontNames : QStringList{shown} + m_fontNames;
}

void ToolbarProperties::edit(const StyleEdit& edit) {
    // The session is a QPointer and turns null when the document goes, so a late choice does
    // nothing.
    if (m_session) {
        m_workspace.applyStyleEdit(m_session, edit);
    }
}

// Both decide the new state once from the style the bar shows.
void ToolbarProperties::toggleBold() {
    edit(StyleEdits::barBold(shownStyle()));
}

void ToolbarProperties::toggleItalic() {
    edit(StyleEdits::barItalic(shownStyle()));
}

void ToolbarProperties::refreshFontItems(const QStringList& fonts) {
    // Most refreshes leave the fonts alone, and returning here keeps the items of an open menu in
    // place.
    if (fonts == m_shownFonts) {
        return;
    }
    m_shownFonts = fonts;
    // The chosen item may be the one that goes: it is removed now and deleted later.
    QMenu* menu = m_font->menu();
    // Picking A from C, A, B, where C is not a listed font, shortens the list to A, B and replaces
    // every item, including the one whose triggered signal may still be running. actions() returns
    // a copy, so removing inside the loop is sound.
    for (QAction* action : menu->actions()) {
        menu->removeAction(action);
        action->deleteLater();
    }
    for (const QString& name : fonts) {
        connect(addChoice(m_font, name, name), &QAction::triggered, this, [this, name] { edit(StyleEdits::font(name)); });
    }
}

void ToolbarProperties::refresh() {
    // Workspace signals still arrive after the session has gone; both halves are then hidden.
    if (!m_session) {
        m_controls->hide();
        m_summary->hide();
        return;
    }
    const bool controls = showsControls();
    m_controls->setVisible(controls);
    m_summary->setVisible(!controls);
    // The hidden controls keep their old values; the next refresh that shows them sets them again.
    if (!controls) {
        setElided(m_name, m_session->displayName(), 220);
        m_pages->setText(formatFixed(m_session->pdfDocument().pageCount(), 0) + QStringLiteral(" pages"));
        setElided(m_scale, m_session->scaleLabel(), 180);
        return;
    }

    const ostrel::MarkupStyle style = shownStyle();
    const std::optional<MarkupKind> kind = activeKind();
    m_stroke->refresh();
    m_fill->setVisible(kind && hasFill(*kind));
    // The picker's functions supply only a colour, and for a missing fill that is the faint
    // stroke. The absence itself has to be passed separately.
    m_fill->setNoColor(!style.fill.has_value());
    m_fill->refresh();
    m_lineWidth->setText(formatFixed(style.lineWidth, 0));
    checkChoice(m_lineWidth, style.lineWidth);
    setSymbol(m_lineStyle, patternSymbol(style.pattern));
    checkChoice(m_lineStyle, int(style.pattern));
    m_opacity->setText(formatFixed(style.opacity * 100, 0) + QStringLiteral("%"));
    checkChoice(m_opacity, style.opacity);
    checkChoice(m_lineStart, int(style.lineStart));
    checkChoice(m_lineEnd, int(style.lineEnd));

    // Without a kind the test is false, so the group is hidden.
    const bool lineEnds = kind && hasLineEnds(*kind);
    m_lineStart->setVisible(lineEnds);
    m_lineEnd->setVisible(lineEnds);

    const bool text = kind && hasText(*kind);
    const QList<QWidget*> textControls = {m_font, m_fontSize, m_bold, m_italic, m_alignment};
    for (QWidget* widget : textControls) {
        widget->setVisible(text);
    }
    // The items must exist before the next line can check one of them.
    refreshFontItems(fontChoices());
    checkChoice(m_font, style.fontName);
    m_fontSize->setText(formatFixed(style.fontSize, 0));
    checkChoice(m_fontSize, style.fontSize);
    for (const auto& [toggle, on] : {std::pair{m_bold, style.isBold()}, std::pair{m_italic, style.isItalic()}}) {
        toggle->setSelected(on);
        static_cast<SymbolView*>(toggle->label())->setColor(on ? QColor(Qt::white) : foreground());
    }
    setSymbol(m_alignment, alignmentSymbol(style.textAlignment));
    checkChoice(m_alignment, int(style.textAlignment));

    const QList<ostrel::Markup> selected = m_session->selectedMarkups();
    // The empty test comes first because first() needs a non-empty list. Only the first selected
    // markup counts; a measuring tool alone shows no readout.
    const bool measured = !selected.isEmpty() && selected.first().measurement.has_value();
    m_readout->setVisible(measured);
    if (measured) {
        setElided(m_readout, selected.first().measurement->display, 100);
    }
}

} // namespace kestrin
