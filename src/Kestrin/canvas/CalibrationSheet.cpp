#include "canvas/CalibrationSheet.h"

#include "canvas/DecimalInput.h"
#include "canvas/SheetParts.h"
#include "support/NumberFormat.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace kestrin {

using ostrel::LinearUnit;

namespace {

bool isImperial(LinearUnit unit) {
    return unit == LinearUnit::inch || unit == LinearUnit::foot;
}

} // namespace

CalibrationSheet::CalibrationSheet(const CalibrationPrompt& prompt, int pageCount, ApplyFunction onApply,
                                   std::function<void()> onCancel, QWidget* parent)
    : QDialog(parent), m_prompt(prompt), m_pageCount(pageCount), m_onApply(std::move(onApply)),
      m_onCancel(std::move(onCancel)) {
    setWindowTitle(QStringLiteral("Calibrate Scale"));
    QVBoxLayout* column = SheetParts::column(this);
    column->addWidget(SheetParts::headline(QStringLiteral("Calibrate Scale"), this));

    m_measured = SheetParts::note(QStringLiteral("Measured ") + ostrel::formatFixed(prompt.pdfDistance, 2) +
                                      QStringLiteral(" pt on page ") + QString::number(qint64(prompt.pageIndex) + 1) +
                                      QStringLiteral(". Enter the real-world length of that line."),
                                  true, this);
    m_measured->setWordWrap(true);
    m_measured->setFixedWidth(400);  // 440 less the margins
    column->addWidget(m_measured);

    auto* row = new QHBoxLayout;
    m_distance = new QLineEdit(QStringLiteral("1"), this);
    m_distance->setPlaceholderText(QStringLiteral("Distance"));
    m_distance->setAccessibleName(QStringLiteral("Distance"));
    m_distance->setFixedWidth(120);
    m_unit = new QComboBox(this);
    m_unit->setAccessibleName(QStringLiteral("Unit"));
    for (LinearUnit unit : ostrel::allLinearUnits) {
        m_unit->addItem(ostrel::lengthSuffix(unit), int(unit));
    }
    m_unit->setCurrentIndex(m_unit->findData(int(LinearUnit::foot)));
    m_unit->setFixedWidth(120);
    row->addWidget(m_distance);
    row->addWidget(m_unit);
    row->addStretch(1);
    column->addLayout(row);
    m_distanceHint = SheetParts::note(QString(), false, this);
    m_distanceHint->setObjectName(QStringLiteral("distanceHint"));
    m_distanceHint->setWordWrap(true);
    m_distanceHint->setFixedWidth(400);
    column->addWidget(m_distanceHint);

    m_feetInches = new QCheckBox(QStringLiteral("Show feet and inches"), this);
    m_feetInches->setChecked(true);
    column->addWidget(m_feetInches);
    m_allPages = new QCheckBox(QStringLiteral("Apply to all pages"), this);
    column->addWidget(m_allPages);

    m_presets = new QPushButton(QStringLiteral("Or apply a preset"), this);
    m_presets->setAutoDefault(false);
    auto* menu = new QMenu(m_presets);
    for (const auto& [group, presets] : ostrel::ScalePreset::grouped()) {
        QMenu* sub = menu->addMenu(group);
        for (const ostrel::ScalePreset& preset : presets) {
            connect(sub->addAction(preset.label), &QAction::triggered, this, [this, preset] { applyPreset(preset); });
        }
    }
    m_presets->setMenu(menu);
    column->addWidget(m_presets, 0, Qt::AlignLeft);

    m_apply = SheetParts::buttonRow(column, QStringLiteral("Apply"), &m_cancel);
    connect(m_cancel, &QPushButton::clicked, this, &CalibrationSheet::reject);
    connect(m_apply, &QPushButton::clicked, this, &CalibrationSheet::applyMeasured);
    connect(m_distance, &QLineEdit::textChanged, this, &CalibrationSheet::refreshControls);
    // Only a change of unit sets feet and inches, not the first showing.
    connect(m_unit, &QComboBox::currentIndexChanged, this, [this] {
        m_feetInches->setChecked(unit() == LinearUnit::foot);
        refreshControls();
    });
    refreshControls();
    setFixedWidth(440);
    m_distance->selectAll();
    m_distance->setFocus();
}

std::optional<double> CalibrationSheet::parsedDistance() const {
    return DecimalInput::parse(QStringView(m_distance->text()).trimmed());
}

LinearUnit CalibrationSheet::unit() const {
    return LinearUnit(m_unit->currentData().toInt());
}

std::optional<ostrel::PageScale> CalibrationSheet::measuredScale() const {
    const std::optional<double> distance = parsedDistance();
    if (!distance || !std::isfinite(*distance) || !(*distance > 0) || !(m_prompt.pdfDistance > 0)) {
        return std::nullopt;
    }
    const bool architectural = m_feetInches->isChecked() && isImperial(unit());
    return ostrel::PageScale::calibrated(m_prompt.pdfDistance, *distance, unit(), architectural);
}

QList<int> CalibrationSheet::targetPages() const {
    if (!m_allPages->isChecked()) {
        return {m_prompt.pageIndex};
    }
    QList<int> pages;
    for (int page = 0; page < m_pageCount; ++page) {
        pages.append(page);
    }
    return pages;
}

void CalibrationSheet::applyMeasured() {
    if (const std::optional<ostrel::PageScale> scale = measuredScale()) {
        m_onApply(*scale, targetPages());
    }
}

void CalibrationSheet::applyPreset(const ostrel::ScalePreset& preset) {
    ostrel::PageScale scale = preset.scale;
    scale.label = preset.label;
    scale.source = ostrel::ScaleSource::preset;
    m_onApply(scale, targetPages());
}

QString CalibrationSheet::whyApplyIsOff() const {
    if (measuredScale()) {
        return {};
    }
    if (!(m_prompt.pdfDistance > 0)) {
        return QStringLiteral("The drawn line has no length: draw it again, or apply a preset.");
    }
    const QString typed = m_distance->text().trimmed();
    if (typed.isEmpty()) {
        return QStringLiteral("Enter the real length of the line.");
    }
    const std::optional<double> distance = parsedDistance();
    if (!distance) {
        // The number stays strict; the hint shows how to write what was meant.
        QString withPoint = typed;
        withPoint.replace(QLatin1Char(','), QLatin1Char('.'));
        if (DecimalInput::parse(withPoint)) {
            return QStringLiteral("Write decimals with a point: ") + withPoint;
        }
        return QStringLiteral("Enter a number, such as 12.5.");
    }
    if (!(*distance > 0)) {
        return QStringLiteral("Enter a length greater than 0.");
    }
    if (!std::isfinite(*distance)) {
        return QStringLiteral("That length is too large.");
    }
    return QStringLiteral("That length is too small to give a scale.");
}

void CalibrationSheet::refreshControls() {
    m_feetInches->setEnabled(isImperial(unit()));
    m_apply->setEnabled(measuredScale().has_value());
    const QString why = whyApplyIsOff();
    m_distanceHint->setText(why);
    m_distanceHint->setVisible(!why.isEmpty());
}

void CalibrationSheet::reject() {
    m_onCancel();
}

} // namespace kestrin
