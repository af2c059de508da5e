/*
 * Shows a swatch button that opens a popup, built at the first opening and then reused, where a
 * colour is picked from cells, a pad, sliders or text fields. The inputs edit one draft colour,
 * with its hue, saturation, brightness and hex text kept beside it, and syncControls() writes that
 * state back into the controls. Edits reach the caller at once through writeColor(); confirm()
 * writes the draft again, reports the commit and closes. openPopover() must run before any of
 * this, as it builds the controls and loads the draft. A callback may delete the picker, so the
 * steps after one depend on a QPointer check.
 */
#include "widgets/InlineColorPicker.h"

#include "markup/ColorSwatchPalette.h"
#include "support/NumberFormat.h"
#include "widgets/KestrinButtonStyle.h"
#include "widgets/SymbolIcons.h"
#include "widgets/SymbolView.h"
#include "widgets/SystemColors.h"
#include "widgets/TextStyles.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kestrin {

using ostrel::RGBA;

namespace {

constexpr int collapsedWidth = 220;
constexpr int expandedWidth = 280;
constexpr int popoverPadding = 12;
constexpr int cellSwatch = 22; // the visible square of a palette cell
constexpr int cellPadding = 2;
constexpr int cellSize = cellSwatch + 2 * cellPadding;
// A cell is 26 wide with its padding, so neighbours on the 28 px pitch stand 2 px apart and their
// visible squares 6 px apart.
constexpr int columnPitch = 22 + 6; // column width and gap of the palette grid
constexpr int gridColumns = 8;
constexpr int gridWidth = gridColumns * columnPitch - 6; // 218
constexpr int recentShown = 8;
constexpr int opacitySteps = 1000; // slider positions between 0.05 and 1
constexpr double minimumOpacity = 0.05;
constexpr int hueSteps = 3600; // tenths of a degree

// Components that are not finite become 0. Clamping alone would let NaN through, because both of
// its comparisons are false for NaN.
QColor toQColor(const RGBA& c) {
    auto unit = [](double v) { return static_cast<float>(std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0); };
    return QColor::fromRgbF(unit(c.r), unit(c.g), unit(c.b), unit(c.a));
}

// Whole numbers rounded half away from zero, as the R/G/B fields show them.
int channelValue(double component) {
    // A component of 0.5 gives 127.5 and so 128; values beyond 0 to 1 end at 0 or 255.
    const double v = std::isfinite(component) ? std::clamp(component, 0.0, 1.0) : 0.0;
    return static_cast<int>(std::lround(v * 255));
}

QPainterPath roundedSquare(const QRectF& rect, qreal radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

QLabel* captionLabel(const QString& text, TextStyle style = TextStyle::caption) {
    auto* label = new QLabel(text);
    label->setFont(textFont(style));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, systemColor(SystemColor::secondaryLabel));
    label->setPalette(palette);
    return label;
}

QLabel* headingLabel(const QString& text) {
    QLabel* label = captionLabel(text);
    QFont font = label->font();
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

} // namespace

// The square of a colour, or of no colour, as the swatch button shows it.
class InlineColorPicker::SwatchPreview : public QWidget {
  public:
    // The colour is fetched through the callback at every paint, so an update() is enough to show
    // a new one and no copy can go stale.
    SwatchPreview(int size, std::function<std::optional<RGBA>()> value) : value_(std::move(value)) {
        setFixedSize(size, size);
    }
    void setEdge(int size) { setFixedSize(size, size); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset puts the 1 px outline on whole pixels and keeps it inside the
        // widget.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const QPainterPath shape = roundedSquare(box, 4);
        const std::optional<RGBA> value = value_();
        if (value) {
            painter.fillPath(shape, toQColor(*value));
        } else {
            painter.fillPath(shape, Qt::white);
            const int icon = qRound(width() * 0.55);
            painter.drawPixmap(QPointF((width() - icon) / 2.0, (height() - icon) / 2.0),
                               SymbolIcons::pixmap(u"circle.slash", icon,
                                                   systemColor(SystemColor::secondaryLabel),
                                                   devicePixelRatioF()));
        }
        painter.setPen(QPen(withOpacity(Qt::white, 0.55), 1));
        painter.drawPath(shape);
    }

  private:
    std::function<std::optional<RGBA>()> value_;
};

// The label of a palette, recent or no-colour cell: a 22 × 22 square with a thin
// primary-colour edge, inside 2 px of padding.
class InlineColorPicker::SwatchCell : public QWidget {
  public:
    explicit SwatchCell(std::optional<RGBA> color) : color_(color) { setFixedSize(cellSize, cellSize); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The outline runs from 2.5 to 23.5, so with half its width on either side it covers 2 to
        // 24, the 22 px of the visible square.
        const QRectF box(cellPadding + 0.5, cellPadding + 0.5, cellSwatch - 1, cellSwatch - 1);
        const QPainterPath shape = roundedSquare(box, 4);
        if (color_) {
            painter.fillPath(shape, toQColor(*color_));
        } else {
            painter.fillPath(shape, Qt::white);
            constexpr int icon = 11;
            painter.drawPixmap(QPointF((width() - icon) / 2.0, (height() - icon) / 2.0),
                               SymbolIcons::pixmap(u"circle.slash", icon,
                                                   systemColor(SystemColor::secondaryLabel),
                                                   devicePixelRatioF()));
        }
        painter.setPen(QPen(withOpacity(systemColor(SystemColor::label), 0.25), 1));
        painter.drawPath(shape);
    }

  private:
    std::optional<RGBA> color_;
};

// Saturation across, brightness up, for the current hue. A press counts at once
// (no minimum drag distance); every move reports.
class InlineColorPicker::SaturationBrightnessPad : public QWidget {
  public:
    explicit SaturationBrightnessPad(std::function<void(double, double)> onPick)
        : onPick_(std::move(onPick)) {
        setFixedHeight(120);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::CrossCursor);
    }

    // Just repaints and does not call onPick_, so syncControls() can set the pad without starting
    // another edit.
    void setHSB(double hue, double saturation, double brightness) {
        hue_ = hue;
        saturation_ = saturation;
        brightness_ = brightness;
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF area = rect();
        // The clip rounds the corners of both gradients, and also cuts the marker where it reaches
        // over the edge.
        painter.setClipPath(roundedSquare(area, 6));

        // Two layers make the field: white to the pure hue from left to right, then transparent to
        // opaque black from top to bottom. The top right corner is the pure hue and the whole
        // bottom row is black.
        const RGBA pure = RGBA::fromHSB(hue_, 1, 1, 1);
        QLinearGradient across(area.topLeft(), area.topRight());
        across.setColorAt(0, Qt::white);
        across.setColorAt(1, toQColor(pure));
        painter.fillRect(area, across);
        QLinearGradient down(area.topLeft(), area.bottomLeft());
        down.setColorAt(0, QColor(0, 0, 0, 0));
        down.setColorAt(1, QColor(0, 0, 0, 255));
        painter.fillRect(area, down);

        // This is the inverse of report(): on a pad 201 wide, saturation 0.25 puts the marker at x
        // = 50, and brightness 1 puts it in the top row.
        const QPointF centre(saturation_ * span(width()), (1 - brightness_) * span(height()));
        painter.setPen(QPen(Qt::white, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(centre, 6, 6); // 14 across with the 2 px border inside
    }

    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            report(event->position());
        }
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (event->buttons() & Qt::LeftButton) {
            report(event->position());
        }
    }

  private:
    // Pixels run 0 to size − 1: the last column and the top row reach 1.
    static double span(int size) { return std::max(size - 1, 1); }

    // A drag may leave the pad while the button is held, so positions are clamped to the nearest
    // edge. At 201 wide, x = 50 gives saturation 0.25 and x = 300 gives 1. span() is at least 1,
    // which keeps the division valid on a pad of no width.
    void report(QPointF pos) {
        const double saturation = std::clamp(pos.x() / span(width()), 0.0, 1.0);
        const double brightness = std::clamp(1 - pos.y() / span(height()), 0.0, 1.0);
        onPick_(saturation, brightness);
    }

    std::function<void(double, double)> onPick_;
    double hue_ = 0;
    double saturation_ = 1;
    double brightness_ = 1;
};

// The popup. Return outside a text field is OK; Escape dismisses like a click
// outside. Text fields take their own Return (submit) first.
class InlineColorPicker::Popover : public QFrame {
  public:
    Popover(QWidget* owner, QWidget* anchor, std::function<void()> onDefault)
        : QFrame(owner, Qt::Popup), anchor_(anchor), onDefault_(std::move(onDefault)) {
        // A popover is a system-coloured surface wherever it opens, so it takes the
        // application's palette, never the dark toolbar's it may be opened from.
        setFrameShape(QFrame::StyledPanel);
    }

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        // A Return that a text field has handled still travels up to its parent, so the focus test
        // keeps an entry in a field from also confirming and closing the popup.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
            qobject_cast<QLineEdit*>(focusWidget()) == nullptr) {
            onDefault_();
            return;
        }
        // Closing takes nothing back: colours already written during the edit stay with the
        // caller, and onCommit is not called.
        if (event->key() == Qt::Key_Escape) {
            close();
            return;
        }
        QFrame::keyPressEvent(event);
    }

    // A click on the swatch button closes the popup and must not open it again.
    void mousePressEvent(QMouseEvent* event) override {
        const QRect anchor(anchor_->mapToGlobal(QPoint(0, 0)), anchor_->size());
        // Qt can replay the press that closes a popup to the widget beneath it. The attribute
        // stops that for the anchor, and it is decided anew at each press so that presses on other
        // widgets outside keep their replay.
        setAttribute(Qt::WA_NoMouseReplay, !rect().contains(event->position().toPoint()) &&
                                               anchor.contains(event->globalPosition().toPoint()));
        QFrame::mousePressEvent(event);
    }

  private:
    QWidget* anchor_;
    std::function<void()> onDefault_;
};

InlineColorPicker::InlineColorPicker(InlineColorPickerFields fields, RecentColorSource recents,
                                     QWidget* parent)
    : QWidget(parent), fields_(std::move(fields)), recents_(std::move(recents)) {
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    swatchButton_ = new KestrinButtonStyle(false, KestrinButtonSurface::panel, 4, this);
    swatchButton_->setObjectName(QStringLiteral("swatchButton"));
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(4, 3, 4, 3);
    row->setSpacing(6);
    // The preview shows the caller's colour and not the draft, so it follows an edit once setColor
    // has stored it. The no-colour flag wins over a colour getter that is present.
    swatchPreview_ = new SwatchPreview(fields_.compact ? 16 : 18, [this]() -> std::optional<RGBA> {
        if (fields_.isNoColor || !fields_.color) {
            return std::nullopt;
        }
        return fields_.color();
    });
    row->addWidget(swatchPreview_, 0, Qt::AlignVCenter);
    swatchLabel_ = new QLabel;
    swatchLabel_->setFont(systemFont(fields_.compact ? 11 : 12));
    row->addWidget(swatchLabel_, 0, Qt::AlignVCenter);
    swatchButton_->setLabel(content);
    outer->addWidget(swatchButton_);
    updateSwatchLabel();
    connect(swatchButton_, &QAbstractButton::clicked, this, &InlineColorPicker::openPopover);
}

InlineColorPicker::~InlineColorPicker() = default;

void InlineColorPicker::updateSwatchLabel() {
    swatchLabel_->setText(fields_.label.value_or(QString()));
    swatchLabel_->setVisible(fields_.label.has_value());
    swatchButton_->setToolTip(fields_.label.value_or(QStringLiteral("Color")));
}

// For a colour that changed outside the picker. The repaint asks the getter again; the draft and
// the controls of an open popup are left as they are.
void InlineColorPicker::refresh() {
    swatchPreview_->update();
}

void InlineColorPicker::setNoColor(bool isNoColor) {
    if (fields_.isNoColor != isNoColor) {
        fields_.isNoColor = isNoColor;
        swatchPreview_->update();
    }
}

void InlineColorPicker::setLabel(const std::optional<QString>& label) {
    fields_.label = label;
    updateSwatchLabel();
}

QFrame* InlineColorPicker::popover() const {
    return popover_;
}

// A closed popup stays allocated for the next opening, so having the pointer does not mean that it
// is shown.
bool InlineColorPicker::isPopoverOpen() const {
    return popover_ != nullptr && popover_->isVisible();
}

// Creates the controls and their connections without loading a colour; openPopover() fills them
// afterwards. Layouts and parents take ownership of the widgets, and the pointers kept here serve
// later updates.
void InlineColorPicker::buildPopover() {
    popover_ = new Popover(this, swatchButton_, [this] { confirm(); });
    popover_->setObjectName(QStringLiteral("colorPopover"));
    auto* column = new QVBoxLayout(popover_);
    column->setContentsMargins(0, popoverPadding, 0, popoverPadding);
    column->setSpacing(10);
    // Rows are padded on their own: the palette grid is wider than the space
    // between the paddings of the collapsed popup and is centred across it.
    auto padded = [](auto* widget) {
        widget->setContentsMargins(popoverPadding, 0, popoverPadding, 0);
        return widget;
    };

    column->addWidget(padded(headingLabel(QStringLiteral("Colors"))));

    // The strip has no layout. layoutSwatchStrips() places its cells in the order they are added,
    // so the no-colour cell comes first when it is allowed.
    paletteStrip_ = new QWidget;
    paletteStrip_->setObjectName(QStringLiteral("paletteGrid"));
    auto addCell = [this](QWidget* strip, std::optional<RGBA> color, const QString& tooltip) {
        auto* cell = new KestrinButtonStyle(false, KestrinButtonSurface::panel, 4, strip);
        cell->setLabel(new SwatchCell(color));
        cell->setFixedSize(cellSize, cellSize);
        cell->setToolTip(tooltip);
        if (color) {
            cell->setObjectName(QStringLiteral("swatchCell"));
            connect(cell, &QAbstractButton::clicked, this, [this, c = *color] { pickSwatch(c); });
        } else {
            cell->setObjectName(QStringLiteral("noColorCell"));
            connect(cell, &QAbstractButton::clicked, this, &InlineColorPicker::pickNoColor);
        }
    };
    if (fields_.allowsNoColor) {
        addCell(paletteStrip_, std::nullopt, QStringLiteral("No Color"));
    }
    for (const RGBA& color : ostrel::ColorSwatchPalette::standard) {
        addCell(paletteStrip_, color, color.hexRGB());
    }
    column->addWidget(paletteStrip_);

    recentHeading_ = padded(headingLabel(QStringLiteral("Recent")));
    column->addWidget(recentHeading_);
    recentStrip_ = new QWidget;
    recentStrip_->setObjectName(QStringLiteral("recentRow"));
    column->addWidget(recentStrip_);

    opacityRow_ = new QWidget;
    auto* opacity = new QHBoxLayout(opacityRow_);
    opacity->setContentsMargins(popoverPadding, 0, popoverPadding, 0);
    opacity->addWidget(captionLabel(QStringLiteral("Opacity")));
    opacitySlider_ = new QSlider(Qt::Horizontal);
    opacitySlider_->setObjectName(QStringLiteral("opacitySlider"));
    opacitySlider_->setRange(0, opacitySteps);
    opacity->addWidget(opacitySlider_, 1);
    opacityValue_ = new QLabel;
    opacityValue_->setObjectName(QStringLiteral("opacityValue"));
    opacityValue_->setFont(monospacedFont(10));
    opacityValue_->setFixedWidth(36);
    opacityValue_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    opacity->addWidget(opacityValue_);
    // The row is hidden and not left out, so syncControls() can set the slider and its read-out in
    // either case.
    opacityRow_->setVisible(fields_.showsOpacity);
    connect(opacitySlider_, &QSlider::valueChanged, this, &InlineColorPicker::setOpacityFromSlider);
    column->addWidget(opacityRow_);

    auto* toggleRow = new QWidget;
    auto* toggleLayout = new QHBoxLayout(toggleRow);
    toggleLayout->setContentsMargins(popoverPadding, 0, popoverPadding, 0);
    auto* toggle = moreToggle_ = new KestrinButtonStyle(false, KestrinButtonSurface::panel, 4);
    toggle->setObjectName(QStringLiteral("moreToggle"));
    auto* toggleLabel = new QWidget;
    auto* toggleContent = new QHBoxLayout(toggleLabel);
    toggleContent->setContentsMargins(2, 4, 2, 4);
    moreText_ = new QLabel;
    moreText_->setFont(systemFont(12));
    toggleContent->addWidget(moreText_);
    toggleContent->addStretch(1);
    moreChevron_ = new SymbolView(QStringLiteral("chevron.down"), 10, systemColor(SystemColor::label));
    moreChevron_->setFixedSize(12, 12);
    toggleContent->addWidget(moreChevron_);
    toggle->setLabel(toggleLabel);
    connect(toggle, &QAbstractButton::clicked, this, [this] { setShowMore(!showMore_); });
    toggleLayout->addWidget(toggle);
    column->addWidget(toggleRow);

    moreSection_ = new QWidget;
    moreSection_->setObjectName(QStringLiteral("moreColors"));
    auto* more = new QVBoxLayout(moreSection_);
    more->setContentsMargins(popoverPadding, 2, popoverPadding, 0);
    more->setSpacing(8);
    pad_ = new SaturationBrightnessPad([this](double s, double b) { setSaturationBrightness(s, b); });
    pad_->setObjectName(QStringLiteral("saturationBrightnessPad"));
    more->addWidget(pad_);

    auto* hueRow = new QHBoxLayout;
    hueRow->addWidget(captionLabel(QStringLiteral("Hue")));
    hueSlider_ = new QSlider(Qt::Horizontal);
    hueSlider_->setObjectName(QStringLiteral("hueSlider"));
    hueSlider_->setRange(0, hueSteps);
    hueRow->addWidget(hueSlider_, 1);
    connect(hueSlider_, &QSlider::valueChanged, this, &InlineColorPicker::setHueFromSlider);
    // Slider moves go through hueChanged(), which needs a different hue and a visible section. The
    // release pushes the colour once more without those conditions.
    connect(hueSlider_, &QSlider::sliderReleased, this, &InlineColorPicker::pushHSB);
    more->addLayout(hueRow);

    auto* hexRow = new QHBoxLayout;
    hexRow->setSpacing(8);
    hexRow->addWidget(captionLabel(QStringLiteral("Hex")));
    hexEdit_ = new QLineEdit;
    hexEdit_->setObjectName(QStringLiteral("hexField"));
    hexEdit_->setPlaceholderText(QStringLiteral("Hex"));
    hexEdit_->setFixedWidth(90);
    hexRow->addWidget(hexEdit_);
    auto* apply = new QPushButton(QStringLiteral("Apply"));
    apply->setObjectName(QStringLiteral("applyButton"));
    apply->setFlat(true);
    apply->setAutoDefault(false);
    hexRow->addWidget(apply);
    hexRow->addStretch(1);
    // textEdited reports typing and not setText(), so hexField_ follows the user while
    // syncControls() can fill the field freely. Typed text has no effect on the draft until
    // commitHex() parses it.
    connect(hexEdit_, &QLineEdit::textEdited, this, [this](const QString& text) { hexField_ = text; });
    connect(hexEdit_, &QLineEdit::returnPressed, this, &InlineColorPicker::commitHex);
    connect(apply, &QPushButton::clicked, this, &InlineColorPicker::commitHex);
    more->addLayout(hexRow);

    auto* rgbRow = new QHBoxLayout;
    rgbRow->setSpacing(8);
    const QString letters[3] = {QStringLiteral("R"), QStringLiteral("G"), QStringLiteral("B")};
    for (int i = 0; i < 3; ++i) {
        auto* pair = new QHBoxLayout;
        pair->setSpacing(4);
        pair->addWidget(captionLabel(letters[i], TextStyle::caption2));
        auto* edit = new QLineEdit;
        edit->setObjectName(letters[i] + QStringLiteral("Field"));
        edit->setPlaceholderText(letters[i]);
        edit->setFixedWidth(48);
        pair->addWidget(edit);
        rgbRow->addLayout(pair);
        componentEdits_[i] = edit;
        // editingFinished comes on Return and also when the field loses focus, even with nothing
        // typed; commitComponent() sorts those cases out.
        connect(edit, &QLineEdit::editingFinished, this, [this, i, edit] { commitComponent(i, edit); });
    }
    rgbRow->addStretch(1);
    more->addLayout(rgbRow);
    column->addWidget(moreSection_);

    auto* okRow = new QHBoxLayout;
    okRow->setContentsMargins(popoverPadding, 0, popoverPadding, 0);
    okRow->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &InlineColorPicker::confirm);
    okRow->addWidget(ok);
    column->addLayout(okRow);
}

void InlineColorPicker::rebuildRecentRow() {
    // Direct children only: each button deletes its own label, so a recursive list would hold
    // widgets that are already gone when their turn comes.
    qDeleteAll(recentStrip_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    QList<RGBA> recent = recents_.recentColors ? recents_.recentColors() : QList<RGBA>();
    // Keeps the first 8 entries, which fill exactly one row of the grid; of 11 recent colours the
    // last 3 are dropped.
    if (recent.size() > recentShown) {
        recent.resize(recentShown);
    }
    for (const RGBA& color : recent) {
        auto* cell = new KestrinButtonStyle(false, KestrinButtonSurface::panel, 4, recentStrip_);
        cell->setObjectName(QStringLiteral("recentCell"));
        cell->setLabel(new SwatchCell(color));
        cell->setFixedSize(cellSize, cellSize);
        cell->setToolTip(color.hexRGB());
        connect(cell, &QAbstractButton::clicked, this, [this, color] { pickSwatch(color); });
    }
    // Without recent colours the heading goes too, so the popup shows no empty section.
    recentHeading_->setVisible(!recent.isEmpty());
    recentStrip_->setVisible(!recent.isEmpty());
}

// Cells sit on the grid's 28 px pitch: the palette's 8 columns and the recent row
// alike. The grid is centred when the popup is narrower than it plus the padding.
void InlineColorPicker::layoutSwatchStrips() {
    const int width = showMore_ ? expandedWidth : collapsedWidth;
    // Collapsed, (220 - 218) / 2 gives a left edge of 1; expanded, (280 - 218) / 2 is 31, so the
    // normal padding of 12 applies.
    const int left = std::min(popoverPadding, (width - gridWidth) / 2);
    for (QWidget* strip : {paletteStrip_, recentStrip_}) {
        const QList<QWidget*> cells = strip->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        // Rounded up: 17 cells need (17 + 7) / 8 = 3 rows. The height is then 3 * 28 - 6 + 4 = 82,
        // where the third row starts at 56 and is 26 high. A strip without cells keeps the height
        // of one row.
        const int rows = (int(cells.size()) + gridColumns - 1) / gridColumns;
        strip->setFixedSize(width, std::max(rows, 1) * columnPitch - 6 + 2 * cellPadding);
        for (int i = 0; i < cells.size(); ++i) {
            // The cell starts 2 px before the grid position so that its visible square lands on
            // it. With left = 1, the cell at index 9 is in column 1 of row 1 and goes to (27, 28),
            // its square to (29, 30).
            cells[i]->move(left - cellPadding + (i % gridColumns) * columnPitch,
                           (i / gridColumns) * columnPitch);
        }
    }
}

void InlineColorPicker::openPopover() {
    if (popover_ == nullptr) {
        buildPopover();
    }
    // Each opening starts from the caller's current colour and drops what an earlier draft held.
    // Without a colour the draft is black, so pressing OK straight away writes black.
    draft_ = fields_.isNoColor || !fields_.color ? RGBA::black : fields_.color();
    takeHSBFromDraft();
    hexField_ = draft_.hexRGB();
    showMore_ = false;
    // The recent colours may have changed since the last opening. The row is rebuilt while the
    // popup is hidden, because children added to a visible widget would need a show() of their
    // own.
    rebuildRecentRow();
    syncControls();
    // This also sizes and places the popup, so it comes after the recent cells exist, which decide
    // the height, and before show(), so that the popup appears in its final place.
    setShowMore(false);
    popover_->show();
}

void InlineColorPicker::setShowMore(bool showMore) {
    showMore_ = showMore;
    moreText_->setText(showMore_ ? QStringLiteral("Less") : QStringLiteral("More Colors…"));
    moreChevron_->setSymbol(showMore_ ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"));
    moreToggle_->setToolTip(moreText_->text());
    moreSection_->setVisible(showMore_);
    popover_->setFixedWidth(showMore_ ? expandedWidth : collapsedWidth);
    layoutSwatchStrips();
    // The layout is recomputed after the section and strips have changed; its size hint then gives
    // the height for the new content. A new height can change the side on which the popup fits, so
    // it is placed again last.
    popover_->layout()->activate();
    popover_->setFixedHeight(popover_->layout()->sizeHint().height());
    placePopover();
}

// Below the swatch button, centred on it, kept on the screen.
void InlineColorPicker::placePopover() {
    const QRect button(swatchButton_->mapToGlobal(QPoint(0, 0)), swatchButton_->size());
    QPoint topLeft(button.center().x() - popover_->width() / 2, button.bottom() + 4);
    if (const QScreen* screen = swatchButton_->screen()) {
        const QRect free = screen->availableGeometry();
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // requires, when the popup is wider than the screen. With a free area from 0 to 1919 and a
        // width of 220, the left edge stops at 1699.
        topLeft.setX(
            std::clamp(topLeft.x(), free.left(), std::max(free.left(), free.right() - popover_->width())));
        // With no room below, the popup goes above the button with the same 4 px gap. If it does
        // not fit there either, it starts at the top of the free area.
        if (topLeft.y() + popover_->height() > free.bottom()) {
            topLeft.setY(std::max(free.top(), button.top() - 4 - popover_->height()));
        }
    }
    popover_->move(topLeft);
}

void InlineColorPicker::closePopover() {
    if (popover_ != nullptr) {
        popover_->close();
    }
}

// Needed after each direct change of the draft's red, green or blue, or the pad and hue slider
// would keep showing the former colour.
void InlineColorPicker::takeHSBFromDraft() {
    const RGBA::HSB hsb = draft_.hsb();
    hue_ = hsb.h;
    saturation_ = hsb.s;
    brightness_ = hsb.b;
}

// The hue has an observer while the "More Colors…" section is shown: any change
// of it, from the slider or from a hex or R/G/B entry, rebuilds the colour from
// hue, saturation and brightness once more.
void InlineColorPicker::hueChanged(double previousHue) {
    // For the hue slider this is the path that changes and writes the draft. After a hex or
    // channel entry the colour has been written already, so a changed hue causes a second write.
    if (hue_ != previousHue && showMore_ && isPopoverOpen()) {
        pushHSB();
    }
}

// False when the caller dropped the picker while taking the colour.
bool InlineColorPicker::writeColor() {
    // The repaint is only scheduled here and normally runs after setColor has returned, so it
    // shows the new colour. It has to be requested first, since the preview may be gone
    // afterwards.
    swatchPreview_->update();
    // Having no one to write to counts as success, so the caller of this method carries on.
    if (!fields_.setColor) {
        return true;
    }
    // The callback and its colour are copied: the caller may delete the picker while it runs.
    const auto setColor = fields_.setColor;
    const RGBA color = draft_;
    const QPointer<InlineColorPicker> alive(this);
    setColor(color);
    return !alive.isNull();
}

void InlineColorPicker::pickSwatch(const RGBA& color) {
    // The swatch gives red, green and blue, not its own opacity. With the opacity row shown, a
    // draft at 0.5 stays at 0.5 in the new colour; without it the result is opaque.
    const double alpha = std::clamp(fields_.showsOpacity ? draft_.a : 1.0, 0.0, 1.0);
    draft_ = RGBA{color.r, color.g, color.b, alpha};
    takeHSBFromDraft();
    hexField_ = draft_.hexRGB();
    // State and controls are brought up to date first, because confirm() may end with the picker
    // deleted.
    syncControls();
    confirm();
}

// Nothing is written, committed or remembered here, and the flag in fields_ stays as it was; it
// changes through setNoColor().
void InlineColorPicker::pickNoColor() {
    const QPointer<InlineColorPicker> alive(this);
    if (const auto onNoColor = fields_.onNoColor) {
        onNoColor();
    }
    if (alive) {
        closePopover();
    }
}

// Swatch picks and OK: the one commit, which also closes the popup. A caller may
// drop the picker from a callback, so each step checks that it still exists.
void InlineColorPicker::confirm() {
    const QPointer<InlineColorPicker> alive(this);
    // Both later callbacks get this copy, as the draft may have changed or gone with the picker by
    // then.
    const RGBA committed = draft_;
    if (!writeColor()) {
        return;
    }
    // The function is copied out of fields_, so it stays valid while it runs even if the picker
    // and its fields are deleted.
    if (const auto onCommit = fields_.onCommit) {
        onCommit(committed);
    }
    // The alive test must come before the access to recents_, which is a member and disappears
    // with the picker.
    if (alive && recents_.rememberColor) {
        const auto rememberColor = recents_.rememberColor;
        rememberColor(committed);
    }
    if (alive) {
        closePopover();
    }
}

void InlineColorPicker::setOpacityFromSlider(int position) {
    // Position 0 gives 0.05, 500 gives 0.525 and 1000 gives 1. The product is already a double
    // when it is divided, so no step is lost to integer division.
    const double alpha = minimumOpacity + (1 - minimumOpacity) * position / opacitySteps;
    draft_.a = std::clamp(alpha, minimumOpacity, 1.0);
    opacityValue_->setText(ostrel::formatFixed(draft_.a * 100, 0) + QLatin1Char('%'));
    // Opacity leaves hue, saturation, brightness and the channel values alone, so the other
    // controls need no update.
    writeColor();
}

void InlineColorPicker::setHueFromSlider(int position) {
    // The old hue is kept for hueChanged(), which compares it with the new one. Position 1200
    // stands for 120 degrees.
    const double previous = hue_;
    hue_ = 360.0 * position / hueSteps;
    hueChanged(previous);
}

void InlineColorPicker::setSaturationBrightness(double saturation, double brightness) {
    saturation_ = saturation;
    brightness_ = brightness;
    pushHSB();
}

void InlineColorPicker::pushHSB() {
    // Hue and saturation are not read back from the result. At brightness 0 every hue gives black,
    // so deriving them again would lose the positions chosen on the slider and the pad. The
    // draft's opacity is carried over.
    draft_ = RGBA::fromHSB(hue_, saturation_, brightness_, draft_.a);
    hexField_ = draft_.hexRGB();
    syncControls();
    // Comes last, as the picker may no longer exist when it returns.
    writeColor();
}

void InlineColorPicker::commitHex() {
    // Text that does not parse changes nothing: the draft stays and the typed text remains in the
    // field for correction.
    const std::optional<RGBA> parsed = RGBA::fromHex(hexField_, draft_.a);
    if (!parsed) {
        return;
    }
    const double previousHue = hue_;
    draft_ = *parsed;
    takeHSBFromDraft();
    // The typed text is replaced by the draft's own hex form, so the field shows the same spelling
    // however the colour was entered.
    hexField_ = draft_.hexRGB();
    syncControls();
    // hueChanged() touches members, so it runs only if the picker outlived the write.
    if (writeColor()) {
        hueChanged(previousHue);
    }
}

void InlineColorPicker::commitComponent(int component, QLineEdit* field) {
    // Leaving a field because the popup closes is no entry.
    if (!isPopoverOpen() || !field->isModified()) {
        return;
    }
    bool ok = false;
    // The locale is the one syncComponentFields() formats with, so a number shown in a field can
    // be read back.
    const int value = QLocale().toInt(field->text(), &ok);
    if (!ok) {
        // An entry that is no whole number is dropped and all three fields return to the draft's
        // values.
        syncComponentFields();
        return;
    }
    // Out-of-range entries are limited: 300 gives 1 and -4 gives 0, while 128 gives about 0.502.
    const double unit = value < 1 ? 0.0 : std::min(value, 255) / 255.0;
    double* channels[3] = {&draft_.r, &draft_.g, &draft_.b};
    *channels[component] = unit;
    // The draft already holds the new channel, but hue_ is still the old one until the next call.
    const double previousHue = hue_;
    takeHSBFromDraft();
    hexField_ = draft_.hexRGB();
    syncControls();
    if (writeColor()) {
        hueChanged(previousHue);
    }
}

void InlineColorPicker::syncComponentFields() {
    const double channels[3] = {draft_.r, draft_.g, draft_.b};
    for (int i = 0; i < 3; ++i) {
        // setText() also clears the field's modified flag. commitComponent() relies on this: after
        // a Return has been taken, the later loss of focus does not enter the same value again.
        componentEdits_[i]->setText(QLocale().toString(channelValue(channels[i])));
    }
}

// Puts the draft state into the controls without running their actions.
void InlineColorPicker::syncControls() {
    // The popup is built on demand, and before that none of the controls exist.
    if (popover_ == nullptr) {
        return;
    }
    {
        // Without the blocker, setValue() would run setOpacityFromSlider() and write a colour to
        // the caller merely because the popup opened.
        const QSignalBlocker block(opacitySlider_);
        // An opacity of 0.525 gives position 500. Below 0.05 the slider rests at 0, while the
        // read-out still shows the draft's own value.
        opacitySlider_->setValue(qRound((std::clamp(draft_.a, minimumOpacity, 1.0) - minimumOpacity) /
                                        (1 - minimumOpacity) * opacitySteps));
    }
    opacityValue_->setText(ostrel::formatFixed(draft_.a * 100, 0) + QLatin1Char('%'));
    {
        // The slider holds tenths of a degree, so a hue of 123.456 goes to position 1235.
        // Unblocked, that would come back as 123.5 and alter the colour.
        const QSignalBlocker block(hueSlider_);
        hueSlider_->setValue(qRound(hue_ / 360.0 * hueSteps));
    }
    pad_->setHSB(hue_, saturation_, brightness_);
    hexEdit_->setText(hexField_);
    syncComponentFields();
}

} // namespace kestrin
