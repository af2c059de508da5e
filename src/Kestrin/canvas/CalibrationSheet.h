#pragma once

#include "measure/LinearUnit.h"
#include "measure/PageScale.h"
#include "measure/ScalePreset.h"
#include "session/CalibrationPrompt.h"

#include <QDialog>
#include <QList>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kestrin {

// The sheet that turns a drawn calibration line into a page scale: the real length of the
// line and its unit (or one of the standard presets), feet and inches, and whether the scale
// goes to that page or to every page. It hands the scale and the pages on through onApply and
// Cancel, Escape and closing call onCancel; the presenter closes it.
//
// The distance is read trimmed as a decimal number with a point; Apply (the default button)
// is enabled only when the calibrated scale exists: a finite distance above 0, a drawn line
// longer than 0, and a finite, positive number of points per unit. While it is not, a line
// under the distance says why (for "3,5": write it with a point).
class CalibrationSheet : public QDialog {
    Q_OBJECT
public:
    using ApplyFunction = std::function<void(const ostrel::PageScale&, const QList<int>&)>;

    CalibrationSheet(const CalibrationPrompt& prompt, int pageCount, ApplyFunction onApply,
                     std::function<void()> onCancel, QWidget* parent = nullptr);

    // The typed distance, trimmed of blanks and line breaks at both ends; none when it is no number.
    std::optional<double> parsedDistance() const;
    ostrel::LinearUnit unit() const;
    // The scale Apply would hand on; none while Apply is disabled.
    std::optional<ostrel::PageScale> measuredScale() const;
    // The prompted page, or every page in order when "Apply to all pages" is on.
    QList<int> targetPages() const;

    void applyMeasured();
    void applyPreset(const ostrel::ScalePreset& preset);

    // Why Apply is disabled, in a few words; empty while it is enabled.
    QString whyApplyIsOff() const;

    QLabel* measuredText() const { return m_measured; }
    QLabel* distanceHint() const { return m_distanceHint; }
    QLineEdit* distanceField() const { return m_distance; }
    QComboBox* unitPicker() const { return m_unit; }
    QCheckBox* feetInchesToggle() const { return m_feetInches; }
    QCheckBox* allPagesToggle() const { return m_allPages; }
    QPushButton* presetButton() const { return m_presets; }
    QPushButton* applyButton() const { return m_apply; }
    QPushButton* cancelButton() const { return m_cancel; }

    void reject() override;

private:
    void refreshControls();

    CalibrationPrompt m_prompt;
    int m_pageCount;
    ApplyFunction m_onApply;
    std::function<void()> m_onCancel;
    QLabel* m_measured;
    QLineEdit* m_distance;
    QLabel* m_distanceHint;
    QComboBox* m_unit;
    QCheckBox* m_feetInches;
    QCheckBox* m_allPages;
    QPushButton* m_presets;
    QPushButton* m_apply;
    QPushButton* m_cancel;
};

} // namespace kestrin
