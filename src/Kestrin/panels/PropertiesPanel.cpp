/*
 * Shows the style, texts and measurement of the selected markups, or the current tool's defaults
 * when nothing is selected, and writes the user's changes back. pull() loads slider values and
 * text drafts from the model; refresh() sets visibility and the remaining controls. pull() does
 * nothing during a slider drag or while a text field has the focus, so pending input survives
 * model changes; the end of either commits first and pulls afterwards. Edits leave through
 * styleEdit() for single style changes, beginAdjust(), preview() and finishAdjust() for drags, and
 * stampAndCommit() for texts, status and lock.
 */
#include "panels/PropertiesPanel.h"

#include "markup/MarkupLineEnding.h"
#include "markup/MarkupStatus.h"
#include "markup/MarkupStrokePattern.h"
#include "markup/MarkupTextAlignment.h"
#include "session/DocumentSession.h"
#include "support/NumberFormat.h"
#include "tools/EditorTool.h"
#include "widgets/InlineColorPicker.h"
#include "widgets/PanelParts.h"
#include "widgets/TextStyles.h"
#include "workspace/StyleEdits.h"
#include "workspace/WorkspaceModel.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QTextBlock>
#include <QTimeZone>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kestrin {

namespace {

using ostrel::Markup;
using ostrel::MarkupKind;
using ostrel::MarkupLineEnding;
using ostrel::MarkupStatus;
using ostrel::MarkupStrokePattern;
using ostrel::MarkupStyle;
using ostrel::MarkupTextAlignment;
using ostrel::RGBA;
using ostrel::formatFixed;

// The sliders move in whole steps: line width in tenths of a point, opacity in percent, font size
// in points, cloud size in quarters.
constexpr double lineWidthScale = 10;
constexpr double opacityScale = 100;
constexpr double fontSizeScale = 1;
constexpr double cloudSizeScale = 4;

// Each number is also the item data of its row. A denominator that is not listed here is not found
// by refresh() and leaves the box without a choice.
const int precisionDenominators[] = {2, 4, 8, 16, 32};

bool hasLineEndings(MarkupKind kind) {
    return kind == MarkupKind::line || kind == MarkupKind::arrow || kind == MarkupKind::length;
}

bool hasTypography(MarkupKind kind) {
    using enum MarkupKind;
    return kind == textBox || kind == callout || kind == cumulus || kind == count;
}

// A markup of another kind counts as soon as it carries a measurement, and the four measuring
// kinds count even while they have none.
bool isMeasuring(const Markup& m) {
    using enum MarkupKind;
    return m.kind == length || m.kind == polylength || m.kind == area || m.kind == count || m.measurement;
}

// Whole seconds, as the payload and the PDF date keep them.
QDateTime now() {
    return QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), QTimeZone::utc());
}

// The margins are zero because the scrolled content sets the inset once; nested rows therefore
// line up at whatever depth they sit.
QVBoxLayout* column(QWidget* widget, int spacing) {
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QLabel* captionLabel(const QString& text, QWidget* parent) {
    return PanelParts::secondaryLabel(text, TextStyle::caption, parent);
}

// A titled group of rows.
QWidget* section(const QString& title, QWidget* parent) {
    auto* widget = new QWidget(parent);
    QVBoxLayout* layout = column(widget, 8);
    QLabel* heading = captionLabel(title, widget);
    QFont font = heading->font();
    font.setWeight(QFont::DemiBold);
    heading->setFont(font);
    layout->addWidget(heading);
    return widget;
}

// The cast relies on the widget coming from section(), whose layout is a QVBoxLayout made by
// column().
void addRow(QWidget* section, QWidget* row) {
    static_cast<QVBoxLayout*>(section->layout())->addWidget(row);
}

// Stores the enum's number as item data, so handlers and refresh() translate through the data and
// do not depend on the order of the rows.
template <class Enum>
void fillCombo(QComboBox* box) {
    for (const Enum value : ostrel::allCases<Enum>()) {
        box->addItem(ostrel::label(value), int(value));
    }
}

// findData() gives -1 for a value that has no row, and that index clears the choice.
void showIndex(QComboBox* box, int index) {
    const QSignalBlocker blocker(box);
    box->setCurrentIndex(index);
}

void showChecked(QCheckBox* box, bool on) {
    const QSignalBlocker blocker(box);
    box->setChecked(on);
}

// Equal text is left alone, because setting it again would move the cursor and drop the field's
// undo history. New text is shown from its beginning, which matters when it is longer than the
// field.
void showText(QLineEdit* field, const QString& text) {
    if (field->text() != text) {
        const QSignalBlocker blocker(field);
        field->setText(text);
        field->setCursorPosition(0);
    }
}

// A handle the user is holding is not moved. Otherwise the signals must stay blocked: valueChanged
// would write the rounded and clamped position back into the panel's value, or make an edit in the
// case of the cloud slider. A line width of 30 becomes position 300, which the slider clamps to
// 240, while the panel's own value stays 30.
void showSlider(QSlider* slider, double value, double scale) {
    if (slider->isSliderDown()) {
        return;
    }
    const QSignalBlocker blocker(slider);
    slider->setValue(int(std::lround(value * scale)));
}

} // namespace

// Built on the first call and shared by reference from then on; fontChoices() extends a copy.
const QStringList& PropertiesPanel::fontNames() {
    static const QStringList names{QStringLiteral("Helvetica"), QStringLiteral("Helvetica-Bold"),
                                   QStringLiteral("Times-Roman"), QStringLiteral("Courier")};
    return names;
}

// The session may be null. Its connections are then skipped, and what the panel shows comes from
// the workspace alone.
PropertiesPanel::PropertiesPanel(WorkspaceModel& workspace, DocumentSession* session, QWidget* parent)
    : QWidget(parent), m_workspace(workspace), m_session(session) {
    setFont(systemFont(11));
    auto* outer = column(this, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the panel's width, so long labels wrap instead of needing the horizontal
    // scroll bar that is switched off below.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(m_scroll);

    auto* content = new QWidget(m_scroll);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(12, 12, 12, 12);
    stack->setSpacing(14);

    m_header = new QLabel(content);
    m_header->setObjectName(QStringLiteral("header"));
    m_header->setFont(systemFont(11, QFont::DemiBold));
    stack->addWidget(m_header);

    m_general = section(QStringLiteral("General"), content);
    buildGeneral(m_general);
    stack->addWidget(m_general);
    m_appearance = section(QStringLiteral("Appearance"), content);
    buildAppearance(m_appearance);
    stack->addWidget(m_appearance);
    m_measurement = section(QStringLiteral("Measurement"), content);
    buildMeasurement(m_measurement);
    stack->addWidget(m_measurement);

    m_hint = PanelParts::secondaryLabel(QStringLiteral("Select a markup, or choose a markup tool to edit its defaults."),
                                        TextStyle::callout, content);
    m_hint->setWordWrap(true);
    stack->addWidget(m_hint);
    stack->addStretch(1);
    m_scroll->setWidget(content);

    if (m_session) {
        // pull() comes first because refresh() prints the slider values that pull() loads.
        connect(m_session, &DocumentSession::selectionChanged, this, [this] {
            pull();
            refresh();
        });
        connect(m_session, &DocumentSession::stateChanged, this, [this] {
            pull();
            refresh();
        });
        // The scale and the page affect just the measurement rows, which refresh() fills, so the
        // drafts need no reload.
        connect(m_session, &DocumentSession::scaleLabelChanged, this, &PropertiesPanel::refresh);
        connect(m_session, &DocumentSession::currentPageIndexChanged, this, &PropertiesPanel::refresh);
    }
    connect(&m_workspace, &WorkspaceModel::toolChanged, this, [this] {
        pull();
        refresh();
    });
    connect(&m_workspace, &WorkspaceModel::toolStylesChanged, this, [this] {
        // With a selection the controls show the style of the markups, so a change of the tool
        // defaults gives no reason to reload the values.
        if (!m_session || m_session->selection().isEmpty()) {
            pull();
        }
        refresh();
    });
    connect(&m_workspace, &WorkspaceModel::subjectOverridesChanged, this, &PropertiesPanel::refresh);
    pull();
    refresh();
}

PropertiesPanel::~PropertiesPanel() {
    // Nothing the user did here may be lost with the panel: a drag ends as it would on release
    // and a typed draft goes to what it was typed for. The controls are still alive, but their
    // events must no longer reach a panel that is going.
    for (QObject* watched : {static_cast<QObject*>(m_subject), static_cast<QObject*>(m_author),
                             static_cast<QObject*>(m_comments), static_cast<QObject*>(m_layer)}) {
        watched->removeEventFilter(this);
    }
    // The commits below change the session or the workspace, and their signals would otherwise
    // call pull() and refresh() in the middle of destruction.
    if (m_session) {
        disconnect(m_session, nullptr, this, nullptr);
    }
    disconnect(&m_workspace, nullptr, this, nullptr);
    // The drag has to end before the draft is committed. finishAdjust() calls pull(), which would
    // replace the typed text if m_focus were no longer set.
    if (m_adjusting && m_endDrag) {
        m_endDrag();
    }
    if (m_focus) {
        const Field field = *m_focus;
        m_focus.reset();
        commit(field);
    }
}

DocumentSession* PropertiesPanel::session() const {
    return m_session;
}

// MARK: Building

void PropertiesPanel::buildGeneral(QWidget* general) {
    auto* subjectRow = new QWidget(general);
    QVBoxLayout* subjectColumn = column(subjectRow, 4);
    subjectColumn->addWidget(captionLabel(QStringLiteral("Subject"), subjectRow));
    m_subject = new QLineEdit(subjectRow);
    m_subject->setPlaceholderText(QStringLiteral("Subject"));
    subjectColumn->addWidget(m_subject);
    addRow(general, subjectRow);

    m_selectionRows = new QWidget(general);
    QVBoxLayout* rows = column(m_selectionRows, 8);
    // The fields passed in are created without a parent; this gives each one to its row, which
    // owns it from then on.
    auto labeled = [this](const QString& label, QWidget* field) {
        auto* row = new QWidget(m_selectionRows);
        QVBoxLayout* layout = column(row, 4);
        layout->addWidget(captionLabel(label, row));
        field->setParent(row);
        layout->addWidget(field);
        return row;
    };
    m_author = new QLineEdit;
    m_author->setPlaceholderText(QStringLiteral("Author"));
    rows->addWidget(labeled(QStringLiteral("Author"), m_author));

    m_comments = new QPlainTextEdit;
    m_comments->setPlaceholderText(QStringLiteral("Comments"));
    // Tab leaves the field instead of inserting a tab character, and leaving it commits the draft
    // through focusLost().
    m_comments->setTabChangesFocus(true);
    m_comments->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    rows->addWidget(labeled(QStringLiteral("Comments"), m_comments));

    auto* statusRow = new QWidget(m_selectionRows);
    auto* statusLayout = new QHBoxLayout(statusRow);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLayout->setSpacing(8);
    statusLayout->addWidget(new QLabel(QStringLiteral("Status"), statusRow));
    m_status = new QComboBox(statusRow);
    fillCombo<MarkupStatus>(m_status);
    statusLayout->addWidget(m_status, 1);
    rows->addWidget(statusRow);

    m_layer = new QLineEdit;
    m_layer->setPlaceholderText(QStringLiteral("Layer"));
    rows->addWidget(labeled(QStringLiteral("Layer"), m_layer));

    m_lock = new QCheckBox(QStringLiteral("Lock"), m_selectionRows);
    rows->addWidget(m_lock);
    addRow(general, m_selectionRows);

    // textEdited reports typing but not setText(), so showing a value from the model does not
    // touch the drafts of the line edits.
    connect(m_subject, &QLineEdit::textEdited, this, [this](const QString& text) { m_subjectDraft = text; });
    connect(m_author, &QLineEdit::textEdited, this, [this](const QString& text) { m_authorDraft = text; });
    connect(m_layer, &QLineEdit::textEdited, this, [this](const QString& text) { m_layerDraft = text; });
    // This signal also follows setPlainText(), unlike textEdited, which is why showDrafts() blocks
    // the editor's signals around it.
    connect(m_comments, &QPlainTextEdit::textChanged, this, [this] { m_commentsDraft = m_comments->toPlainText(); });
    // Lines wrap anew when the panel is resized.
    connect(m_comments->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &PropertiesPanel::fitCommentsHeight);
    // Return commits the field and keeps the focus; editingFinished would also fire on focus loss.
    connect(m_subject, &QLineEdit::returnPressed, this, &PropertiesPanel::commitSubject);
    // The filter sees the focus changes that begin and end a draft, and the Return key in the
    // comments.
    for (QWidget* field : {static_cast<QWidget*>(m_subject), static_cast<QWidget*>(m_author),
                           static_cast<QWidget*>(m_comments), static_cast<QWidget*>(m_layer)}) {
        field->installEventFilter(this);
    }
    // activated and clicked come from the user and not from setCurrentIndex() or setChecked(), so
    // refresh() cannot set off an edit through them.
    connect(m_status, &QComboBox::activated, this, &PropertiesPanel::setStatus);
    connect(m_lock, &QCheckBox::clicked, this, &PropertiesPanel::setLocked);
    fitCommentsHeight();
}

// Hands back two widgets: the slider as the result and the label for its number through
// valueLabel. The slider's parent is the whole row, which the lists of rows to hide rely on.
QSlider* PropertiesPanel::addSlider(QWidget* section, const QString& label, QLabel*& valueLabel, int minimum,
                                    int maximum) {
    auto* row = new QWidget(section);
    QVBoxLayout* layout = column(row, 4);
    auto* caption = new QWidget(row);
    auto* captionLayout = new QHBoxLayout(caption);
    captionLayout->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(label, caption);
    title->setFont(textFont(TextStyle::caption));
    captionLayout->addWidget(title);
    captionLayout->addStretch(1);
    valueLabel = captionLabel(QString(), caption);
    captionLayout->addWidget(valueLabel);
    layout->addWidget(caption);
    auto* slider = new QSlider(Qt::Horizontal, row);
    slider->setRange(minimum, maximum);
    // A tenth of the range, by whole-number division: 0 to 240 gives 24 and 8 to 72 gives 6. A
    // range shorter than ten would give 0, hence the floor of 1.
    slider->setPageStep(std::max(1, (maximum - minimum) / 10));
    slider->installEventFilter(this);
    layout->addWidget(slider);
    addRow(section, row);
    return slider;
}

// The box comes back empty for the caller to fill. Its parent is the row with the label, so hiding
// the parent hides both.
QComboBox* PropertiesPanel::addCombo(QWidget* section, const QString& label) {
    auto* row = new QWidget(section);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(new QLabel(label, row));
    auto* box = new QComboBox(row);
    layout->addWidget(box, 1);
    addRow(section, row);
    return box;
}

// Ties a slider to one of the panel's values and one field of the style. The value is captured by
// reference, so it must be a member that lives as long as the connections. A press begins the
// drag, moves preview it and the release commits it once; position 25 at scale 10 stands for 2.5.
void PropertiesPanel::connectDragSlider(QSlider* slider, double& value, double scale, const QString& actionName,
                                        double MarkupStyle::*field) {
    // The value is copied when the drag ends, not when the slider is connected, so the mutation
    // carries the last position.
    auto end = [this, &value, actionName, field] {
        finishAdjust(actionName, [field, v = value](Markup& m) { m.style.*field = v; });
    };
    // The ending is also kept in m_endDrag, which lets the destructor finish a drag that never
    // gets its release.
    connect(slider, &QSlider::sliderPressed, this, [this, end] {
        m_endDrag = end;
        beginAdjust();
    });
    connect(slider, &QSlider::sliderReleased, this, [this] {
        if (m_adjusting && m_endDrag) {
            m_endDrag();
        }
    });
    // The number beside the slider follows any movement; the markups follow just while a drag is
    // open.
    connect(slider, &QSlider::valueChanged, this, [this, &value, scale, field](int position) {
        value = position / scale;
        showValueTexts();
        if (m_adjusting) {
            preview(field, value);
        }
    });
    // A click on the track or a key step moves the value without a press: one short drag each.
    connect(slider, &QSlider::actionTriggered, this, [this, slider, &value, scale, field, end](int action) {
        // The signal arrives with sliderPosition() already moved and value() still old. Equal
        // numbers mean that the step changed nothing, for instance at the end of the range. While
        // the handle is held, the movement belongs to the drag that the press began.
        if (slider->isSliderDown() || action == QAbstractSlider::SliderNoAction ||
            slider->sliderPosition() == slider->value()) {
            return;
        }
        beginAdjust();
        value = slider->sliderPosition() / scale;
        preview(field, value);
        end();
    });
}

void PropertiesPanel::buildAppearance(QWidget* appearance) {
    // The pickers get functions instead of a list, so the colours are asked of the workspace when
    // needed and a colour remembered through one picker is there for the others.
    const RecentColorSource recents{[this] { return m_workspace.recentColors(); },
                                    [this](const RGBA& color) { m_workspace.rememberColor(color); }};

    InlineColorPickerFields stroke;
    stroke.label = QStringLiteral("Stroke");
    stroke.color = [this] { return currentStyle(m_session, m_workspace).stroke; };
    stroke.setColor = [this](const RGBA& color) { styleEdit(StyleEdits::stroke(color)); };
    stroke.onCommit = [this](const RGBA& color) { m_workspace.rememberColor(color); };
    m_strokePicker = new InlineColorPicker(std::move(stroke), recents, appearance);
    addRow(appearance, m_strokePicker);

    InlineColorPickerFields fill;
    fill.label = QStringLiteral("Fill");
    // Without a fill the picker starts from the stroke, faint.
    fill.color = [this] {
        const MarkupStyle style = currentStyle(m_session, m_workspace);
        return style.fill.value_or(style.stroke.withAlpha(0.2));
    };
    fill.setColor = [this](const RGBA& color) { styleEdit(StyleEdits::panelFill(color)); };
    fill.allowsNoColor = true;
    fill.onNoColor = [this] { styleEdit(StyleEdits::panelFill(std::nullopt)); };
    fill.showsOpacity = true;
    // Committing a fill also writes it, where the stroke merely remembers the colour. The faint
    // suggestion shown without a fill can thus become the fill even if setColor was not called
    // before.
    fill.onCommit = [this](const RGBA& color) {
        styleEdit(StyleEdits::panelFill(color));
        m_workspace.rememberColor(color);
    };
    auto* fillRow = new QWidget(appearance);
    auto* fillLayout = new QHBoxLayout(fillRow);
    fillLayout->setContentsMargins(0, 0, 0, 0);
    fillLayout->setSpacing(10);
    m_fillPicker = new InlineColorPicker(std::move(fill), recents, fillRow);
    fillLayout->addWidget(m_fillPicker);
    fillLayout->addStretch(1);
    addRow(appearance, fillRow);

    // In tenths of a point, so the slider covers 0 to 24 points.
    m_lineWidthSlider = addSlider(appearance, QStringLiteral("Line width"), m_lineWidthValue, 0, 24 * 10);
    connectDragSlider(m_lineWidthSlider, m_lineWidth, lineWidthScale, QStringLiteral("Line Width"),
                      &MarkupStyle::lineWidth);
    // The lower end is 5, an opacity of 0.05, so this slider cannot make a markup wholly
    // invisible.
    m_opacitySlider = addSlider(appearance, QStringLiteral("Opacity"), m_opacityValue, 5, 100);
    connectDragSlider(m_opacitySlider, m_opacity, opacityScale, QStringLiteral("Opacity"), &MarkupStyle::opacity);

    m_lineStyle = addCombo(appearance, QStringLiteral("Line style"));
    fillCombo<MarkupStrokePattern>(m_lineStyle);
    connect(m_lineStyle, &QComboBox::activated, this, [this](int index) {
        styleEdit(StyleEdits::lineStyle(MarkupStrokePattern(m_lineStyle->itemData(index).toInt())));
    });

    // Positions 1 to 8 stand for 0.25 to 2. This slider does not go through connectDragSlider():
    // it has no preview and does not set m_adjusting, so pull() and refresh() keep running while
    // it is held. showSlider() leaves the held handle where it is and blocks the signal that would
    // otherwise turn a shown value into another edit.
    m_cloudSlider = addSlider(appearance, QStringLiteral("Cloud size"), m_cloudValue, 1, 8);
    m_cloudSlider->setPageStep(1);
    m_cloudSlider->setTickPosition(QSlider::TicksBelow);
    m_cloudSlider->setTickInterval(1);
    // Every value the slider takes is its own edit.
    connect(m_cloudSlider, &QSlider::valueChanged, this,
            [this](int position) { styleEdit(StyleEdits::cloudSize(position / cloudSizeScale)); });
    m_invertCloud = new QCheckBox(QStringLiteral("Invert cloud"), appearance);
    addRow(appearance, m_invertCloud);
    connect(m_invertCloud, &QCheckBox::clicked, this, [this](bool on) { styleEdit(StyleEdits::invertCloud(on)); });
    // The row around the slider is listed, not the slider itself, so that its label and number
    // disappear with it. The other lists do the same for their boxes.
    m_cloudRows = {m_cloudSlider->parentWidget(), m_invertCloud};

    m_lineStart = addCombo(appearance, QStringLiteral("Line start"));
    fillCombo<MarkupLineEnding>(m_lineStart);
    connect(m_lineStart, &QComboBox::activated, this, [this](int index) {
        styleEdit(StyleEdits::lineStart(MarkupLineEnding(m_lineStart->itemData(index).toInt())));
    });
    m_lineEnd = addCombo(appearance, QStringLiteral("Line end"));
    fillCombo<MarkupLineEnding>(m_lineEnd);
    connect(m_lineEnd, &QComboBox::activated, this, [this](int index) {
        styleEdit(StyleEdits::lineEnd(MarkupLineEnding(m_lineEnd->itemData(index).toInt())));
    });
    m_lineEndRows = {m_lineStart->parentWidget(), m_lineEnd->parentWidget()};

    // Left empty here, because the choices depend on the font in use and refresh() fills them in.
    // These rows have no item data; their text is the font name.
    m_font = addCombo(appearance, QStringLiteral("Font"));
    connect(m_font, &QComboBox::activated, this,
            [this](int index) { styleEdit(StyleEdits::font(m_font->itemText(index))); });
    m_fontSizeSlider = addSlider(appearance, QStringLiteral("Font size"), m_fontSizeValue, 8, 72);
    connectDragSlider(m_fontSizeSlider, m_fontSize, fontSizeScale, QStringLiteral("Font Size"),
                      &MarkupStyle::fontSize);

    InlineColorPickerFields fontColor;
    fontColor.label = QStringLiteral("Font color");
    fontColor.color = [this] { return currentStyle(m_session, m_workspace).fontColor; };
    fontColor.setColor = [this](const RGBA& color) { styleEdit(StyleEdits::fontColor(color)); };
    fontColor.onCommit = [this](const RGBA& color) { m_workspace.rememberColor(color); };
    m_fontColorPicker = new InlineColorPicker(std::move(fontColor), recents, appearance);
    addRow(appearance, m_fontColorPicker);

    auto* emphasis = new QWidget(appearance);
    auto* emphasisLayout = new QHBoxLayout(emphasis);
    emphasisLayout->setContentsMargins(0, 0, 0, 0);
    emphasisLayout->setSpacing(8);
    m_bold = new QCheckBox(QStringLiteral("Bold"), emphasis);
    m_italic = new QCheckBox(QStringLiteral("Italic"), emphasis);
    emphasisLayout->addWidget(m_bold);
    emphasisLayout->addWidget(m_italic);
    emphasisLayout->addStretch(1);
    addRow(appearance, emphasis);
    connect(m_bold, &QCheckBox::clicked, this, [this](bool on) { styleEdit(StyleEdits::panelBold(on)); });
    connect(m_italic, &QCheckBox::clicked, this, [this](bool on) { styleEdit(StyleEdits::panelItalic(on)); });

    auto* alignmentRow = new QWidget(appearance);
    auto* alignmentLayout = new QHBoxLayout(alignmentRow);
    alignmentLayout->setContentsMargins(0, 0, 0, 0);
    alignmentLayout->setSpacing(0);
    // Each button's id is the number of its alignment, which refresh() uses to find the button to
    // check.
    m_alignment = new QButtonGroup(this);
    m_alignment->setExclusive(true);
    for (const MarkupTextAlignment alignment : ostrel::allCases<MarkupTextAlignment>()) {
        auto* button = new QPushButton(ostrel::label(alignment), alignmentRow);
        button->setCheckable(true);
        button->setAccessibleName(QStringLiteral("Alignment ") + ostrel::label(alignment));
        m_alignment->addButton(button, int(alignment));
        alignmentLayout->addWidget(button, 1);
    }
    addRow(appearance, alignmentRow);
    connect(m_alignment, &QButtonGroup::idClicked, this,
            [this](int id) { styleEdit(StyleEdits::alignment(MarkupTextAlignment(id))); });
    m_typographyRows = {m_font->parentWidget(), m_fontSizeSlider->parentWidget(), m_fontColorPicker, emphasis,
                        alignmentRow};
}

void PropertiesPanel::buildMeasurement(QWidget* measurement) {
    m_measurementText = new QLabel(measurement);
    m_measurementText->setFont(systemFont(13, QFont::DemiBold));
    m_measurementText->setWordWrap(true);
    addRow(measurement, m_measurementText);
    m_scaleText = captionLabel(QString(), measurement);
    addRow(measurement, m_scaleText);
    auto* buttonRow = new QWidget(measurement);
    auto* buttonLayout = new QHBoxLayout(buttonRow);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    m_calibrate = new QPushButton(QStringLiteral("Calibrate…"), buttonRow);
    buttonLayout->addWidget(m_calibrate);
    buttonLayout->addStretch(1);
    addRow(measurement, buttonRow);
    // The button just switches to the calibrate tool; nothing is measured or stored here.
    connect(m_calibrate, &QPushButton::clicked, this,
            [this] { m_workspace.selectTool(ostrel::EditorTool::calibrate); });
    m_precision = addCombo(measurement, QStringLiteral("Precision"));
    for (const int denominator : precisionDenominators) {
        m_precision->addItem(QStringLiteral("1/%1").arg(denominator), denominator);
    }
    connect(m_precision, &QComboBox::activated, this, &PropertiesPanel::setPrecision);
}

// MARK: What is shown

QString PropertiesPanel::header() const {
    // The selection outranks the tool: one markup gives the name of its kind, three give "3
    // markups", and the tool is named when nothing is selected.
    const qsizetype count = m_session ? m_session->selectedMarkups().size() : 0;
    if (count == 1) {
        return ostrel::displayName(m_session->selectedMarkups().first().kind);
    }
    if (count >= 2) {
        return formatFixed(double(count), 0) + QStringLiteral(" markups");
    }
    if (const std::optional<MarkupKind> kind = ostrel::markupKind(m_workspace.tool())) {
        return QStringLiteral("Tool defaults — ") + ostrel::displayName(*kind);
    }
    return QStringLiteral("Properties");
}

// Without a selection, a tool that has no markup kind has no defaults to edit. refresh() then
// leaves just the header and the hint visible.
bool PropertiesPanel::canEdit() const {
    return (m_session && !m_session->selection().isEmpty()) || ostrel::markupKind(m_workspace.tool()).has_value();
}

// One cloudy markup in a mixed selection is enough to show the rows; line endings and typography
// follow the same rule for their kinds. Without a selection the tool decides.
bool PropertiesPanel::showsCloudControls() const {
    if (m_session && !m_session->selection().isEmpty()) {
        const QList<Markup> selected = m_session->selectedMarkups();
        return std::any_of(selected.begin(), selected.end(), [](const Markup& m) { return m.isCloudy(); });
    }
    const std::optional<MarkupKind> kind = ostrel::markupKind(m_workspace.tool());
    if (!kind) {
        return false;
    }
    if (*kind == MarkupKind::cloud || *kind == MarkupKind::cumulus) {
        return true;
    }
    // Other tools show the cloud rows once their default line style is the cloud pattern, so
    // choosing that style brings up its settings.
    return currentStyle(m_session, m_workspace).pattern == MarkupStrokePattern::cloud;
}

bool PropertiesPanel::showsLineEndings() const {
    if (m_session && !m_session->selection().isEmpty()) {
        const QList<Markup> selected = m_session->selectedMarkups();
        return std::any_of(selected.begin(), selected.end(), [](const Markup& m) { return hasLineEndings(m.kind); });
    }
    const std::optional<MarkupKind> kind = ostrel::markupKind(m_workspace.tool());
    return kind && hasLineEndings(*kind);
}

bool PropertiesPanel::showsTypography() const {
    if (m_session && !m_session->selection().isEmpty()) {
        const QList<Markup> selected = m_session->selectedMarkups();
        return std::any_of(selected.begin(), selected.end(), [](const Markup& m) { return hasTypography(m.kind); });
    }
    const std::optional<MarkupKind> kind = ostrel::markupKind(m_workspace.tool());
    return kind && hasTypography(*kind);
}

// Tool defaults carry no measurement, so an empty selection gives false. A true result also means
// that selectedMarkups() has at least one entry, which refresh() relies on.
bool PropertiesPanel::showsMeasurement() const {
    if (!m_session || m_session->selection().isEmpty()) {
        return false;
    }
    const QList<Markup> selected = m_session->selectedMarkups();
    return std::any_of(selected.begin(), selected.end(), isMeasuring);
}

// A font outside the fixed names is added as a fifth row, so the box can show what the markup
// really uses and refresh() finds an index for it.
QStringList PropertiesPanel::fontChoices() const {
    QStringList choices = fontNames();
    const QString current = currentStyle(m_session, m_workspace).fontName;
    if (!choices.contains(current)) {
        choices.append(current);
    }
    return choices;
}

// Loads slider values and drafts from the first selected markup, or from the tool. It returns at
// once during a drag or while a field has the focus; finishAdjust() and focusLost() clear that
// state and then call it, which makes up for the reloads that were held back.
void PropertiesPanel::pull() {
    if (m_adjusting || m_focus) {
        return;
    }
    const MarkupStyle style = currentStyle(m_session, m_workspace);
    m_lineWidth = style.lineWidth;
    m_opacity = style.opacity;
    m_fontSize = style.fontSize;
    const QList<Markup> selected = m_session ? m_session->selectedMarkups() : QList<Markup>();
    if (!selected.isEmpty()) {
        const Markup& first = selected.first();
        m_subjectDraft = first.subject;
        m_commentsDraft = first.comments;
        m_authorDraft = first.author;
        // An empty layer name is shown as "None", and commitLayer() turns that word back into an
        // empty name.
        m_layerDraft = first.layerName.isEmpty() ? QStringLiteral("None") : first.layerName;
    } else {
        // Author and layer keep their last drafts here. Their rows are hidden without a selection,
        // and since the originals below are set to the same text, nothing counts as typed.
        const std::optional<MarkupKind> kind = ostrel::markupKind(m_workspace.tool());
        m_subjectDraft = kind ? m_workspace.subjectOverrides().value(*kind, ostrel::defaultSubject(*kind)) : QString();
        m_commentsDraft.clear();
    }
    // The originals record what was loaded. A draft that differs from its original has been typed
    // and not yet committed, which is the test the commit methods make.
    m_subjectOriginal = m_subjectDraft;
    m_commentsOriginal = m_commentsDraft;
    m_authorOriginal = m_authorDraft;
    m_layerOriginal = m_layerDraft;
    showSliderValues();
    showDrafts();
}

void PropertiesPanel::showSliderValues() {
    showSlider(m_lineWidthSlider, m_lineWidth, lineWidthScale);
    showSlider(m_opacitySlider, m_opacity, opacityScale);
    showSlider(m_fontSizeSlider, m_fontSize, fontSizeScale);
}

// Writes the drafts into the fields where the text differs. Blocking the comments editor holds
// back its textChanged, but its height still adapts, because documentSizeChanged is emitted by the
// document's layout and not by the editor.
void PropertiesPanel::showDrafts() {
    showText(m_subject, m_subjectDraft);
    showText(m_author, m_authorDraft);
    showText(m_layer, m_layerDraft);
    if (m_comments->toPlainText() != m_commentsDraft) {
        const QSignalBlocker blocker(m_comments);
        m_comments->setPlainText(m_commentsDraft);
    }
}

// Prints the panel's own values, not the slider positions, so a line of 30 points reads as 30
// although its slider stops at 24.
void PropertiesPanel::showValueTexts() {
    m_lineWidthValue->setText(formatFixed(m_lineWidth, 1) + QStringLiteral(" pt"));
    m_opacityValue->setText(formatFixed(m_opacity * 100, 0) + QStringLiteral("%"));
    m_fontSizeValue->setText(formatFixed(m_fontSize, 0) + QStringLiteral(" pt"));
}

// isHidden() tells whether the row itself was hidden. isVisible() would also be false while the
// panel or a tab around it is not shown, and the comparison would then be wrong. A row that is
// already in the wanted state is not touched.
void PropertiesPanel::setRowVisible(QWidget* row, bool visible) {
    if (row->isHidden() == visible) {
        row->setVisible(visible);
    }
}

// Sets visibility and the controls that hold no pending input. The text drafts and the three
// sliders with previews are left to pull(), so this may run in the middle of a drag or while the
// user types.
void PropertiesPanel::refresh() {
    m_header->setText(header());
    const bool editable = canEdit();
    const bool hasSelection = m_session && !m_session->selection().isEmpty();
    setRowVisible(m_hint, !editable);
    setRowVisible(m_general, editable);
    setRowVisible(m_appearance, editable);
    setRowVisible(m_measurement, editable && showsMeasurement());
    setRowVisible(m_selectionRows, hasSelection);
    for (QWidget* row : m_cloudRows) {
        setRowVisible(row, editable && showsCloudControls());
    }
    for (QWidget* row : m_lineEndRows) {
        setRowVisible(row, editable && showsLineEndings());
    }
    for (QWidget* row : m_typographyRows) {
        setRowVisible(row, editable && showsTypography());
    }
    // The sections are hidden at this point, so their controls may keep old values until something
    // becomes editable again.
    if (!editable) {
        return;
    }

    const MarkupStyle style = currentStyle(m_session, m_workspace);
    const QList<Markup> selected = m_session ? m_session->selectedMarkups() : QList<Markup>();
    const std::optional<MarkupKind> toolKind = ostrel::markupKind(m_workspace.tool());

    // General: the values of the first selected markup.
    showIndex(m_status, m_status->findData(int(selected.isEmpty() ? MarkupStatus::none : selected.first().status)));
    // One locked markup checks the box for the whole selection; clicking it then unchecks it and
    // unlocks them all.
    showChecked(m_lock, std::any_of(selected.begin(), selected.end(), [](const Markup& m) { return m.isLocked; }));

    // Appearance.
    m_strokePicker->refresh();
    // The missing fill has to be passed on separately, because the picker's colour function
    // returns a faint stroke colour in that case and never reports an absence.
    m_fillPicker->setNoColor(!style.fill.has_value());
    m_fillPicker->refresh();
    m_fontColorPicker->refresh();
    showValueTexts();
    showIndex(m_lineStyle, m_lineStyle->findData(int(style.pattern)));
    // An intensity of zero or less puts the handle at 2, which is position 8. The number next to
    // it is the stored one.
    showSlider(m_cloudSlider, style.cloudIntensity > 0 ? style.cloudIntensity : 2, cloudSizeScale);
    m_cloudValue->setText(formatFixed(style.cloudIntensity, 2));
    showChecked(m_invertCloud, style.cloudInverted);
    showIndex(m_lineStart, m_lineStart->findData(int(style.lineStart)));
    // An arrow whose style names no line end is shown with a closed arrow head. This changes what
    // the box displays and leaves the style alone; the first selected markup decides, or the tool
    // when nothing is selected.
    MarkupLineEnding end = style.lineEnd;
    if (end == MarkupLineEnding::none) {
        const bool arrow = selected.isEmpty() ? toolKind == MarkupKind::arrow : selected.first().kind == MarkupKind::arrow;
        if (arrow) {
            end = MarkupLineEnding::closedArrow;
        }
    }
    showIndex(m_lineEnd, m_lineEnd->findData(int(end)));
    // The font rows change only while their list is closed.
    const QStringList fonts = fontChoices();
    if (!m_font->view()->isVisible()) {
        QStringList shown;
        for (int i = 0; i < m_font->count(); ++i) {
            shown.append(m_font->itemText(i));
        }
        const QSignalBlocker blocker(m_font);
        // The rows are rebuilt just when the list differs, for example when a selected markup
        // brings its own font or when that font is no longer needed.
        if (shown != fonts) {
            m_font->clear();
            m_font->addItems(fonts);
        }
        m_font->setCurrentIndex(fonts.indexOf(style.fontName));
    }
    showChecked(m_bold, style.isBold());
    showChecked(m_italic, style.isItalic());
    // button() gives null for an alignment without a button, and the row then stays as it is.
    // Checking one button unchecks the others, since the group is exclusive.
    if (QAbstractButton* button = m_alignment->button(int(style.textAlignment))) {
        const QSignalBlocker blocker(m_alignment);
        button->setChecked(true);
    }

    // Measurement.
    if (!m_measurement->isHidden() && m_session) {
        // first() needs a selection, and the section is visible just when showsMeasurement() found
        // a measuring markup. The first markup need not be that one, so its measurement may be
        // absent and the label is then hidden.
        const std::optional<ostrel::MeasurementValue>& value = selected.first().measurement;
        m_measurementText->setVisible(value.has_value());
        m_measurementText->setText(value ? value->display : QString());
        m_scaleText->setText(m_session->scaleLabel());
        const auto& scales = m_session->state().scales;
        const auto scale = scales.constFind(m_session->currentPageIndex());
        // A page without a scale of its own shows 1/16.
        const qint64 denominator = scale == scales.cend() ? 16 : scale->display.fractionDenominator;
        showIndex(m_precision, m_precision->findData(int(denominator)));
    }
}

// MARK: Slider drags

void PropertiesPanel::beginAdjust() {
    // Opens a drag. The snapshot in m_before is what previews start from and what the commit
    // compares with; if it is empty, the drag edits the tool's default. The dirty state is noted
    // because previews may change it, and a drag that ends where it began has to restore it.
    m_adjusting = true;
    m_before = m_session ? m_session->selectedMarkups() : QList<Markup>();
    m_wasDirty = m_session && m_session->isDirty();
}

// Starts from the snapshot at each step, so steps do not build on one another and the rest of the
// style stays as it was. Without selected markups there is nothing to preview, and the tool's
// default waits for finishAdjust().
void PropertiesPanel::preview(double MarkupStyle::*field, double value) {
    if (!m_adjusting || m_before.isEmpty() || !m_session) {
        return;
    }
    QList<Markup> copies = m_before;
    for (Markup& m : copies) {
        m.style.*field = value;
    }
    m_session->applyTransient(copies);
}

// Closes a drag with one commit, however many previews it made. The mutation runs on copies of the
// snapshot and not on the previewed markups, so the outcome does not depend on the steps in
// between.
void PropertiesPanel::finishAdjust(const QString& actionName, const Mutation& mutation) {
    if (!m_before.isEmpty()) {
        if (m_session) {
            QList<Markup> copies = m_before;
            bool changed = false;
            const QDateTime at = now();
            for (qsizetype i = 0; i < copies.size(); ++i) {
                mutation(copies[i]);
                // Just the markups whose style differs get a new time. If widths 2 and 3 are
                // dragged to 3, the first is stamped and the second keeps its time, and the drag
                // still counts as a change.
                if (!(copies[i].style == m_before[i].style)) {
                    copies[i].modifiedAt = at;
                    changed = true;
                }
            }
            if (changed) {
                m_session->applyTransient(copies);
                // The comparison is with the snapshot from before the drag, so the commit spans
                // the whole movement and not the last step alone.
                m_session->commitDiff(m_before, actionName);
            } else {
                // Back to exactly how the markups and the document were before the preview.
                m_session->applyTransient(m_before);
                m_session->setDirty(m_wasDirty);
            }
        }
    } else {
        // Nothing was selected when the drag began: the tool's default changes, once.
        m_workspace.applyStyleEdit(nullptr, actionName, mutation);
    }
    // Cleared before the pull() below, which would return at once while m_adjusting is set.
    m_adjusting = false;
    m_before.clear();
    m_endDrag = nullptr;
    // The drag held back the reloads; the model may have moved on meanwhile.
    pull();
    refresh();
}

// MARK: Immediate edits

void PropertiesPanel::styleEdit(const StyleEdit& edit) {
    // A closed tab takes no edit; without it the edit would land on the tool's defaults.
    if (m_session) {
        m_workspace.applyStyleEdit(m_session, edit);
    }
}

// Works on what is selected at this moment. Typed texts go through writeTexts() instead, which
// uses the markups that were selected when the field gained the focus.
void PropertiesPanel::editSelection(const QString& actionName, const Mutation& mutation) {
    if (!m_session) {
        return;
    }
    stampAndCommit(m_session->selectedMarkups(), actionName, mutation);
}

// Changes copies and leaves the list before untouched, because commitDiff() needs the old values
// to compare with. Every markup passed in is stamped with the same time, even if the mutation
// leaves it as it was; callers that care must check for a change first.
void PropertiesPanel::stampAndCommit(const QList<Markup>& before, const QString& actionName,
                                     const Mutation& mutation) {
    if (!m_session || before.isEmpty()) {
        return;
    }
    QList<Markup> copies = before;
    const QDateTime at = now();
    for (Markup& m : copies) {
        mutation(m);
        m.modifiedAt = at;
    }
    m_session->applyTransient(copies);
    m_session->commitDiff(before, actionName);
}

void PropertiesPanel::setStatus(int index) {
    const auto status = MarkupStatus(m_status->itemData(index).toInt());
    editSelection(QStringLiteral("Status"), [status](Markup& m) { m.status = status; });
}

// Sets all selected markups to the same state, and the name of the action tells which way it went.
void PropertiesPanel::setLocked(bool locked) {
    editSelection(locked ? QStringLiteral("Lock") : QStringLiteral("Unlock"),
                  [locked](Markup& m) { m.isLocked = locked; });
}

void PropertiesPanel::setPrecision(int index) {
    if (m_session) {
        m_session->updatePrecision(m_precision->itemData(index).toInt());
    }
}

// MARK: Text fields

bool PropertiesPanel::eventFilter(QObject* watched, QEvent* event) {
    if (qobject_cast<QSlider*>(watched)) {
        // The wheel scrolls the panel; it does not step a slider by an undo step per notch.
        if (event->type() == QEvent::Wheel) {
            QCoreApplication::sendEvent(m_scroll->verticalScrollBar(), event);
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }
    std::optional<Field> field;
    if (watched == m_subject) {
        field = Field::subject;
    } else if (watched == m_comments) {
        field = Field::comments;
    } else if (watched == m_author) {
        field = Field::author;
    } else if (watched == m_layer) {
        field = Field::layer;
    }
    if (!field) {
        return QWidget::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::FocusIn:
        focusGained(*field);
        break;
    case QEvent::FocusOut: {
        // A menu over the field or another window in front leaves the field focused.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
            focusLost(*field);
        }
        break;
    }
    case QEvent::KeyPress:
        if (*field == Field::comments) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                if (key->modifiers() & Qt::ShiftModifier) {
                    m_comments->insertPlainText(QStringLiteral("\n"));
                } else {
                    commitComments();
                }
                // The key is consumed here, so the editor does not add a line break of its own to
                // the one inserted above or to the committed text.
                return true;
            }
        }
        break;
    default:
        break;
    }
    // Focus changes and other keys are merely observed; they still reach the field, which needs
    // them for its cursor and input.
    return QWidget::eventFilter(watched, event);
}

void PropertiesPanel::focusGained(Field field) {
    // After a menu or another window the field gets the focus again while m_focus is still set.
    // Returning here keeps the original target, even if the selection changed meanwhile.
    if (m_focus == field) {
        return;
    }
    m_focus = field;
    // The draft belongs to what is selected now (or, with nothing, to the tool), whatever is
    // selected when it is committed.
    m_targetIDs = m_session ? m_session->selection() : QSet<QUuid>();
    // The tool is recorded as well, so switching tools while typing does not send the subject to
    // another kind.
    m_targetKind = ostrel::markupKind(m_workspace.tool());
}

void PropertiesPanel::focusLost(Field field) {
    if (m_focus != field) {
        return;
    }
    // Cleared before the commit so that pull() works again, both for signals the commit raises and
    // for the call below. The drafts may therefore be reloaded while a commit is running, which is
    // why the commit methods copy their value before they write.
    m_focus.reset();
    commit(field);
    // The field may have been showing a markup no longer selected.
    pull();
    refresh();
}

void PropertiesPanel::commit(Field field) {
    switch (field) {
    case Field::subject:
        commitSubject();
        break;
    case Field::comments:
        commitComments();
        break;
    case Field::author:
        commitAuthor();
        break;
    case Field::layer:
        commitLayer();
        break;
    }
}

// Looks the targets up again by id in the current state. Markups deleted since the focus came drop
// out, and the copies carry the present values of their other properties, so writing one text does
// not undo changes made elsewhere.
QList<Markup> PropertiesPanel::targetMarkups() const {
    QList<Markup> markups;
    if (!m_session) {
        return markups;
    }
    for (const Markup& m : m_session->state().markups) {
        if (m_targetIDs.contains(m.id)) {
            markups.append(m);
        }
    }
    return markups;
}

// If no target is left, stampAndCommit() returns without a commit. That covers text typed for
// markups that were deleted meanwhile.
void PropertiesPanel::writeTexts(const QString& actionName, const Mutation& mutation) {
    stampAndCommit(targetMarkups(), actionName, mutation);
}

// Both Return and the loss of focus lead here. After Return the draft equals its original, so
// leaving the field afterwards does not commit the same text again.
void PropertiesPanel::commitSubject() {
    if (m_subjectDraft == m_subjectOriginal) {
        return;
    }
    // Set first: the edit's own change of the state must not find the draft still pending.
    m_subjectOriginal = m_subjectDraft;
    QString value = m_subjectDraft.trimmed();
    // The recorded ids decide, not the markups found: if all of them were deleted, the text is
    // dropped and does not become the tool's subject.
    if (!m_targetIDs.isEmpty()) {
        const QList<Markup> targets = targetMarkups();
        if (!targets.isEmpty()) {
            // A blank subject, such as two spaces, falls back to the default for the first
            // target's kind, and that text goes to all the targets.
            if (value.isEmpty()) {
                value = ostrel::defaultSubject(targets.first().kind);
            }
            writeTexts(QStringLiteral("Subject"), [value](Markup& m) { m.subject = value; });
        }
    } else if (m_targetKind) {
        if (value.isEmpty()) {
            value = ostrel::defaultSubject(*m_targetKind);
        }
        // The whole map is replaced at once: the copy keeps the overrides of the other kinds and
        // changes this one.
        QMap<MarkupKind, QString> overrides = m_workspace.subjectOverrides();
        overrides.insert(*m_targetKind, value);
        m_workspace.setSubjectOverrides(overrides);
    }
}

void PropertiesPanel::commitComments() {
    if (m_commentsDraft == m_commentsOriginal) {
        return;
    }
    m_commentsOriginal = m_commentsDraft;
    // Comments are kept exactly as typed, with spaces and line breaks, and an empty text clears
    // them.
    writeTexts(QStringLiteral("Comments"), [value = m_commentsDraft](Markup& m) { m.comments = value; });
}

void PropertiesPanel::commitAuthor() {
    if (m_authorDraft == m_authorOriginal) {
        return;
    }
    const QString value = m_authorDraft.trimmed();
    if (value.isEmpty()) {
        // An author is never cleared.
        m_authorDraft = m_authorOriginal;
        // The field gets the old author back, since a draft of nothing but spaces would otherwise
        // stay visible.
        showText(m_author, m_authorDraft);
        return;
    }
    m_authorOriginal = value;
    writeTexts(QStringLiteral("Author"), [value](Markup& m) { m.author = value; });
}

void PropertiesPanel::commitLayer() {
    if (m_layerDraft == m_layerOriginal) {
        return;
    }
    m_layerOriginal = m_layerDraft;
    QString value = m_layerDraft.trimmed();
    // "None" and a blank draft both mean no layer, the counterpart of what pull() shows for an
    // empty name.
    if (value == QStringLiteral("None")) {
        value.clear();
    }
    writeTexts(QStringLiteral("Layer"), [value](Markup& m) { m.layerName = value; });
}

void PropertiesPanel::fitCommentsHeight() {
    // Two to four lines; more scroll.
    const int lines = std::clamp(int(m_comments->document()->documentLayout()->documentSize().height()), 2, 4);
    const QFontMetrics metrics(m_comments->font());
    // The border and the document margin are each counted twice, for top and bottom. Without them
    // the last line would be partly cut off.
    const int frame = 2 * m_comments->frameWidth() + int(2 * m_comments->document()->documentMargin());
    m_comments->setFixedHeight(lines * metrics.lineSpacing() + frame);
}

} // namespace kestrin
