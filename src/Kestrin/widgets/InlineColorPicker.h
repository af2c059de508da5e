#pragma once

#include "markup/RGBA.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QFrame;
class QLabel;
class QLineEdit;
class QSlider;

namespace kestrin {

class KestrinButtonStyle;
class SymbolView;

// What the caller gives a picker. The edited colour is the caller's: `color`
// reads it and `setColor` writes it (every live edit and every commit).
struct InlineColorPickerFields {
    std::optional<QString> label; // caption after the swatch and its tooltip; none: "Color"
    std::function<ostrel::RGBA()> color;
    std::function<void(const ostrel::RGBA&)> setColor;
    bool allowsNoColor = false; // the palette starts with a no-colour cell
    bool isNoColor = false;     // the value is no colour: no-colour look, opens on black
    std::function<void()> onNoColor;
    bool showsOpacity = false;                         // opacity row; swatch picks keep the draft's opacity
    bool compact = false;                              // smaller swatch and caption
    std::function<void(const ostrel::RGBA&)> onCommit; // after a swatch pick or OK
};

// The workspace's recent colours: the list to show and where a committed colour goes.
struct RecentColorSource {
    std::function<QList<ostrel::RGBA>()> recentColors;
    std::function<void(const ostrel::RGBA&)> rememberColor;
};

// The colour control of the style bar and the properties panel: a swatch button
// that opens a popup with the standard swatches, recent colours, an optional
// no-colour cell and opacity slider, and a "More Colors…" section (pad, hue,
// hex, R/G/B). Dragging and typing write the caller's colour live; only a swatch
// pick or OK commits (onCommit and the recent list). The picker keeps no model:
// callers refresh its swatch in place and must not replace a picker whose popup
// is open, or the user's edit in progress is lost.
class InlineColorPicker : public QWidget {
    Q_OBJECT
  public:
    InlineColorPicker(InlineColorPickerFields fields, RecentColorSource recents, QWidget* parent = nullptr);
    ~InlineColorPicker() override;

    // In-place refreshes by the caller; the popup and its fields stay as they are.
    void refresh();
    void setNoColor(bool isNoColor);
    void setLabel(const std::optional<QString>& label);

    bool isPopoverOpen() const;
    bool isNoColor() const { return fields_.isNoColor; }
    // The caller's colour as the picker reads it.
    ostrel::RGBA color() const { return fields_.color ? fields_.color() : ostrel::RGBA::black; }
    // The popup, once first opened; null before.
    QFrame* popover() const;
    KestrinButtonStyle* swatchButton() const { return swatchButton_; }

  private:
    class Popover;
    class SwatchCell;
    class SwatchPreview;
    class SaturationBrightnessPad;

    void openPopover();
    void placePopover();
    void closePopover();
    void buildPopover();
    void rebuildRecentRow();
    void layoutSwatchStrips();
    void setShowMore(bool showMore);

    void pickSwatch(const ostrel::RGBA& color);
    void pickNoColor();
    void confirm();
    void setOpacityFromSlider(int position);
    void setHueFromSlider(int position);
    void setSaturationBrightness(double saturation, double brightness);
    void pushHSB();
    void commitHex();
    void commitComponent(int component, QLineEdit* field);

    void takeHSBFromDraft();
    void hueChanged(double previousHue);
    bool writeColor();
    void syncControls();
    void syncComponentFields();
    void updateSwatchLabel();

    InlineColorPickerFields fields_;
    RecentColorSource recents_;

    ostrel::RGBA draft_ = ostrel::RGBA::black;
    bool showMore_ = false;
    QString hexField_ = QStringLiteral("#000000");
    double hue_ = 0;
    double saturation_ = 1;
    double brightness_ = 1;

    KestrinButtonStyle* swatchButton_ = nullptr;
    SwatchPreview* swatchPreview_ = nullptr;
    QLabel* swatchLabel_ = nullptr;

    Popover* popover_ = nullptr;
    QWidget* paletteStrip_ = nullptr;
    QLabel* recentHeading_ = nullptr;
    QWidget* recentStrip_ = nullptr;
    QWidget* opacityRow_ = nullptr;
    QSlider* opacitySlider_ = nullptr;
    QLabel* opacityValue_ = nullptr;
    KestrinButtonStyle* moreToggle_ = nullptr;
    QLabel* moreText_ = nullptr;
    SymbolView* moreChevron_ = nullptr;
    QWidget* moreSection_ = nullptr;
    SaturationBrightnessPad* pad_ = nullptr;
    QSlider* hueSlider_ = nullptr;
    QLineEdit* hexEdit_ = nullptr;
    QLineEdit* componentEdits_[3] = {};
};

} // namespace kestrin
