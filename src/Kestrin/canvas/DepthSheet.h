#pragma once

#include <QDialog>

#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;

namespace kestrin {

// The sheet that asks for the depth of a volume measurement: "Volume Depth", a note, the depth
// field (starting at "1"), Cancel and OK (the default button). OK reads the whole field as a
// decimal number with a point and hands it on only when it is a finite number above 0 and,
// when the measured area is given, the volume (area × depth) is finite too; otherwise nothing
// happens and the sheet stays. Cancel, Escape and closing call onCancel. The presenter closes
// the sheet.
class DepthSheet : public QDialog {
    Q_OBJECT
public:
    DepthSheet(std::optional<double> area, std::function<void(double)> onApply, std::function<void()> onCancel,
               QWidget* parent = nullptr);

    QLineEdit* depthField() const { return m_depth; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }
    // The depth OK would hand on; none when it would do nothing.
    std::optional<double> acceptedDepth() const;

    void reject() override;

private:
    std::optional<double> m_area;
    std::function<void(double)> m_onApply;
    std::function<void()> m_onCancel;
    QLineEdit* m_depth;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

} // namespace kestrin
