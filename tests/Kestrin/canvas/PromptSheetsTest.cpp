/*
 * Tests the strict decimal parser and the sheets that ask for a text, a depth or a scale, first
 * alone and then through PromptSheets. Alone, a sheet gets an answer callback and a cancel
 * callback that record their calls, so a test types into the sheet and reads what came back.
 * Through PromptSheets, a prompt set on the attached session opens the sheet, and the answer shows
 * in the session as a cleared prompt and a changed markup or scale.
 */
#include "canvas/CalibrationSheet.h"
#include "canvas/DecimalInput.h"
#include "canvas/DepthSheet.h"
#include "canvas/PromptSheets.h"
#include "canvas/TextPromptSheet.h"
#include "editing/MarkupCommand.h"
#include "session/DocumentSession.h"
#include "../session/SessionTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <memory>

using namespace kestrin;
using ostrel::LinearUnit;

namespace {

// ---- the strict number ----

TEST(DecimalInput, ReadsOnlyWholeDecimalNumbersWithAPoint) {
    // The parse is all or nothing: a blank on either side, a comma, a second point or an exponent
    // without digits refuses the whole text instead of giving the part read so far. One side of
    // the point may be empty, so ".5" and "5." pass, but "." has no digit at all. The last case is
    // an Arabic-Indic two, a digit to Unicode but not to this parser.
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    const Case cases[] = {
        {"2.5", 2.5}, {"0", 0.0},  {"-1", -1.0},  {"+3", 3.0},         {".5", 0.5},          {"5.", 5.0},
        {"1e3", 1000.0}, {"", std::nullopt}, {" 2", std::nullopt}, {"2 ", std::nullopt}, {"1,5", std::nullopt},
        {"abc", std::nullopt}, {"inf", std::nullopt}, {"nan", std::nullopt}, {"infinity", std::nullopt},
        {"0x10", std::nullopt}, {".", std::nullopt}, {"1e", std::nullopt}, {"1.2.3", std::nullopt},
        {"--1", std::nullopt}, {"\u0662", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DecimalInput::parse(QString::fromUtf8(c.text)), c.value);
    }
    // Out of range: too large reads as infinity, too small as 0, for the caller to refuse.
    EXPECT_EQ(DecimalInput::parse(u"1e999"), INFINITY);
    EXPECT_EQ(DecimalInput::parse(u"-1e999"), -INFINITY);
    const std::optional<double> tiny = DecimalInput::parse(u"1e-999");
    ASSERT_TRUE(tiny);
    EXPECT_EQ(*tiny, 0.0);
}

// ---- text and depth sheets ----

TEST(TextPromptSheet, OkAndCtrlReturnHandBackTheEditedTextEvenWhenEmptyAndEscapeCancels) {
    std::vector<QString> saved;
    int cancels = 0;
    TextPromptSheet sheet(QStringLiteral("Verify on site"), [&](const QString& t) { saved.push_back(t); },
                          [&] { ++cancels; });
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    EXPECT_EQ(sheet.editor()->toPlainText(), "Verify on site");
    EXPECT_EQ(sheet.editor()->size(), QSize(380, 140));
    EXPECT_TRUE(sheet.okButton()->isDefault());

    // Return is a new line in the editor, not OK.
    sheet.editor()->setFocus();
    sheet.editor()->moveCursor(QTextCursor::End);
    QTest::keyClick(sheet.editor(), Qt::Key_Return);
    EXPECT_TRUE(saved.empty());
    EXPECT_EQ(sheet.editor()->toPlainText(), "Verify on site\n");

    // Ctrl+Return and Ctrl+Enter choose OK with the text as it stands.
    QTest::keyClick(sheet.editor(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(saved, std::vector<QString>{"Verify on site\n"});
    // Enter on the keypad is a key of its own in Qt and arrives with the keypad modifier, so it
    // needs a check apart from Return. The text must not grow: the chord may not also insert a
    // line.
    QTest::keyClick(sheet.editor(), Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(saved.size(), 2u);
    EXPECT_EQ(sheet.editor()->toPlainText(), "Verify on site\n");
    saved.clear();

    sheet.editor()->clear();
    QTest::mouseClick(sheet.okButton(), Qt::LeftButton);
    EXPECT_EQ(saved, std::vector<QString>{QString()});

    // The same sheet has answered OK three times by now and must still report a cancel. Escape and
    // the button count once each, and neither adds a saved text.
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_EQ(cancels, 1);
    QTest::mouseClick(sheet.cancelButton(), Qt::LeftButton);
    EXPECT_EQ(cancels, 2);
    EXPECT_EQ(saved.size(), 1u);
}

TEST(DepthSheet, OnlyAFiniteDepthAboveZeroWithAFiniteVolumeIsApplied) {
    struct Case {
        const char* text;
        std::optional<double> applied;
    };
    // With an area of 1e10, a depth of 2.5 gives 2.5e10 and is applied. Zero and below are
    // refused, and so is 1e999, which reads as infinity. Text is not trimmed here, unlike in the
    // calibration sheet.
    const Case cases[] = {
        {"2.5", 2.5},          {"1", 1.0},            {"0", std::nullopt},   {"-1", std::nullopt},
        {"abc", std::nullopt}, {"", std::nullopt},    {" 2", std::nullopt},  {"2 ", std::nullopt},
        {"1e999", std::nullopt}, {"inf", std::nullopt}, {"nan", std::nullopt}, {"1,5", std::nullopt},
        // Finite, but 1e300 × the area of 1e10 is not.
        {"1e300", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<double> applied;
        int cancels = 0;
        DepthSheet sheet(1e10, [&](double d) { applied.push_back(d); }, [&] { ++cancels; });
        sheet.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        EXPECT_EQ(sheet.depthField()->text(), "1");
        sheet.depthField()->setText(QString::fromUtf8(c.text));
        QTest::keyClick(sheet.depthField(), Qt::Key_Return);  // OK is the default button
        if (c.applied) {
            EXPECT_EQ(applied, std::vector<double>{*c.applied});
        } else {
            // A refusal is not a cancel: the sheet stays up so the depth can be corrected, and
            // neither callback runs.
            EXPECT_TRUE(applied.empty());
            EXPECT_TRUE(sheet.isVisible());
        }
        EXPECT_EQ(cancels, 0);
        QTest::keyClick(&sheet, Qt::Key_Escape);
        EXPECT_EQ(cancels, 1);
    }
}

// ---- calibration sheet ----

struct CalibrationRig {
    // One entry for each scale applied, with the zero-based pages it is meant for.
    std::vector<std::pair<ostrel::PageScale, QList<int>>> applied;
    int cancels = 0;
    // Declared last, so it is destroyed first, while the records its callbacks write to still
    // exist.
    std::unique_ptr<CalibrationSheet> sheet;

    // The callbacks capture this, so a rig has to stay at the address where it was built.
    explicit CalibrationRig(double pdfDistance = 144, int page = 1, int pageCount = 3) {
        sheet = std::make_unique<CalibrationSheet>(
            CalibrationPrompt{QUuid::createUuid(), page, pdfDistance}, pageCount,
            [this](const ostrel::PageScale& s, const QList<int>& pages) { applied.emplace_back(s, pages); },
            [this] { ++cancels; });
        sheet->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
    }
    void chooseUnit(LinearUnit unit) {
        // The picker's items carry the unit as an int. findData gives -1 for a unit not in the
        // list, which would clear the choice.
        sheet->unitPicker()->setCurrentIndex(sheet->unitPicker()->findData(int(unit)));
    }
};

TEST(CalibrationSheet, OpensWithOneFootInFeetAndInchesOnThePromptedPage) {
    // 144.125 lies exactly between 144.12 and 144.13 and is exact in binary, so the tie goes to
    // the even digit: 144.12. Page index 0 reads as page 1.
    CalibrationRig rig(144.125, 0);
    EXPECT_EQ(rig.sheet->width(), 440);
    // Pages count from 1; the length has two decimals, rounded as C does.
    EXPECT_EQ(rig.sheet->measuredText()->text(),
              "Measured 144.12 pt on page 1. Enter the real-world length of that line.");
    EXPECT_EQ(rig.sheet->distanceField()->text(), "1");
    EXPECT_EQ(rig.sheet->unitPicker()->currentText(), "ft");
    QStringList units;
    for (int i = 0; i < rig.sheet->unitPicker()->count(); ++i) {
        units.append(rig.sheet->unitPicker()->itemText(i));
    }
    EXPECT_EQ(units, QStringList({"in", "ft", "mm", "cm", "m"}));
    EXPECT_TRUE(rig.sheet->feetInchesToggle()->isChecked());
    EXPECT_TRUE(rig.sheet->feetInchesToggle()->isEnabled());
    EXPECT_FALSE(rig.sheet->allPagesToggle()->isChecked());
    EXPECT_TRUE(rig.sheet->applyButton()->isDefault());
    ASSERT_TRUE(rig.sheet->applyButton()->isEnabled());

    QTest::mouseClick(rig.sheet->applyButton(), Qt::LeftButton);
    ASSERT_EQ(rig.applied.size(), 1u);
    const auto& [scale, pages] = rig.applied.front();
    // The untouched sheet means 144.125 points for 1 foot, with feet and inches on. The text shows
    // a rounded length, but the scale takes the full one.
    EXPECT_EQ(scale, ostrel::PageScale::calibrated(144.125, 1, LinearUnit::foot, true));
    EXPECT_EQ(scale.display.length, ostrel::LengthDisplay::feetInches);
    EXPECT_EQ(pages, QList<int>{0});
}

TEST(CalibrationSheet, AChangeOfUnitSetsFeetAndInches) {
    CalibrationRig rig;
    struct Step {
        LinearUnit unit;
        bool checked;
        bool enabled;
    };
    // The order matters: the sheet opens in feet, so feet comes second, where choosing it is a
    // real change. Each unit sets the toggle anew: millimeters and meters turn it off and lock it,
    // feet turns it on, and inches turns it off but leaves it free.
    const Step steps[] = {
        {LinearUnit::millimeter, false, false},
        {LinearUnit::foot, true, true},
        {LinearUnit::inch, false, true},
        {LinearUnit::meter, false, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(ostrel::lengthSuffix(s.unit).toStdString());
        rig.chooseUnit(s.unit);
        EXPECT_EQ(rig.sheet->feetInchesToggle()->isChecked(), s.checked);
        EXPECT_EQ(rig.sheet->feetInchesToggle()->isEnabled(), s.enabled);
    }
    // Inches with feet and inches turned on by hand are shown architecturally.
    rig.chooseUnit(LinearUnit::inch);
    // The choice of inches above has just cleared the toggle, so it is set after the unit; the
    // other way round it would be lost.
    rig.sheet->feetInchesToggle()->setChecked(true);
    rig.sheet->applyMeasured();
    ASSERT_EQ(rig.applied.size(), 1u);
    EXPECT_EQ(rig.applied.front().first.display.length, ostrel::LengthDisplay::feetInches);
}

TEST(CalibrationSheet, ApplyNeedsADistanceThatGivesAScaleAndSaysWhyItIsOff) {
    struct Case {
        const char* text;
        double pdfDistance;
        bool enabled;
        // The line under the field while Apply is off.
        const char* why;
    };
    // Blanks around the number are accepted here, though DecimalInput::parse refuses them. A
    // single comma gets a hint with the corrected number, so " 3,5 " suggests 3.5, while "1,5,3"
    // gets the general hint. For 1e-320 the scale would be 144 / 1e-320 = 1.44e322, past the
    // largest double of about 1.8e308. The last case has a good distance, so the drawn length of 0
    // alone keeps Apply off.
    const Case cases[] = {
        {"  12.5\n", 144, true, ""},
        {"12.5", 144, true, ""},
        {"12,5", 144, false, "Write decimals with a point: 12.5"},
        {" 3,5 ", 144, false, "Write decimals with a point: 3.5"},
        {"1,5,3", 144, false, "Enter a number, such as 12.5."},
        {"", 144, false, "Enter the real length of the line."},
        {"0", 144, false, "Enter a length greater than 0."},
        {"-2", 144, false, "Enter a length greater than 0."},
        {"abc", 144, false, "Enter a number, such as 12.5."},
        {"inf", 144, false, "Enter a number, such as 12.5."},
        {"nan", 144, false, "Enter a number, such as 12.5."},
        {"1e999", 144, false, "That length is too large."},
        // Finite and above 0, but 144 points for it is no finite scale.
        {"1e-320", 144, false, "That length is too small to give a scale."},
        {"12", 0, false, "The drawn line has no length: draw it again, or apply a preset."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CalibrationRig rig(c.pdfDistance);
        rig.sheet->distanceField()->setText(QString::fromUtf8(c.text));
        EXPECT_EQ(rig.sheet->applyButton()->isEnabled(), c.enabled);
        EXPECT_EQ(rig.sheet->distanceHint()->isVisibleTo(rig.sheet.get()), !c.enabled);
        EXPECT_EQ(rig.sheet->distanceHint()->text(), QString::fromUtf8(c.why));
        QTest::keyClick(rig.sheet->distanceField(), Qt::Key_Return);
        EXPECT_EQ(rig.applied.size(), c.enabled ? 1u : 0u);
        if (c.enabled) {
            // Both enabled cases use 144 points for 12.5 units: 11.52 points to the unit.
            EXPECT_DOUBLE_EQ(rig.applied.front().first.pointsPerUnit, 144 / 12.5);
        }
    }
    CalibrationRig rig;
    rig.sheet->distanceField()->setText("  12.5\n");
    EXPECT_EQ(rig.sheet->parsedDistance(), 12.5);
}

TEST(CalibrationSheet, AllPagesAndPresetsGoToTheTargetPages) {
    CalibrationRig rig(144, 1, 3);
    // All pages means each index of the document, 0 to pageCount - 1, not only the prompted page
    // 1.
    rig.sheet->allPagesToggle()->setChecked(true);
    rig.sheet->applyMeasured();
    ASSERT_EQ(rig.applied.size(), 1u);
    EXPECT_EQ(rig.applied.back().second, QList<int>({0, 1, 2}));

    // A preset ignores the distance, even one that gives no scale.
    rig.sheet->distanceField()->setText("abc");
    rig.sheet->allPagesToggle()->setChecked(false);
    QMenu* menu = rig.sheet->presetButton()->menu();
    ASSERT_TRUE(menu);
    QMenu* metric = nullptr;
    for (QAction* group : menu->actions()) {
        if (group->text() == "Metric") {
            metric = group->menu();
        }
    }
    ASSERT_TRUE(metric);
    ASSERT_FALSE(metric->actions().isEmpty());
    QAction* first = metric->actions().front();
    first->trigger();
    ASSERT_EQ(rig.applied.size(), 2u);
    const ostrel::ScalePreset& preset = ostrel::ScalePreset::metric().front();
    EXPECT_EQ(first->text(), preset.label);
    // An applied preset carries its own label and is marked as coming from a preset, so both are
    // filled in before the comparison.
    ostrel::PageScale expected = preset.scale;
    expected.label = preset.label;
    expected.source = ostrel::ScaleSource::preset;
    EXPECT_EQ(rig.applied.back().first, expected);
    EXPECT_EQ(rig.applied.back().second, QList<int>{1});
}

TEST(CalibrationSheet, EscapeCancels) {
    CalibrationRig rig;
    QTest::keyClick(rig.sheet.get(), Qt::Key_Escape);
    EXPECT_EQ(rig.cancels, 1);
    EXPECT_TRUE(rig.applied.empty());
}

// ---- the presenter ----

struct PresenterRig {
    // Members are destroyed from the last up: the sheets go first, then the window they were
    // given, then the session they may be attached to.
    std::unique_ptr<DocumentSession> session = kestrin::testing::sessionOf(kestrin::testing::pagesWithAnnotations(3));
    QWidget window;
    PromptSheets sheets{&window};

    PresenterRig() {
        window.resize(500, 400);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    ostrel::Markup add(ostrel::MarkupKind kind) {
        ostrel::Markup m = kestrin::testing::markupOn(kind, 0, int(session->state().markups.size()));
        session->perform(ostrel::MarkupCommand::addMarkup(m));
        return m;
    }
    static bool gone(const QPointer<QDialog>& sheet) {
        // No event loop runs in a test body, so a sheet closed with deleteLater would linger; this
        // delivers the pending deletions. A sheet that is only hidden also counts as gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return sheet.isNull() || !sheet->isVisible();
    }
};

TEST(PromptSheets, ATextPromptIsAskedOverTheWindowAndAnsweredIntoTheSession) {
    PresenterRig rig;
    rig.sheets.attach(rig.session.get());
    const ostrel::Markup box = rig.add(ostrel::MarkupKind::textBox);
    rig.session->setTextPrompt(TextPrompt{QUuid::createUuid(), box.id, QStringLiteral("Old")});
    QPointer<QDialog> sheet = rig.sheets.textSheet();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->parentWidget(), &rig.window);
    rig.sheets.textSheet()->editor()->setPlainText(QStringLiteral("New text"));
    QTest::mouseClick(rig.sheets.textSheet()->okButton(), Qt::LeftButton);
    EXPECT_FALSE(rig.session->textPrompt());
    EXPECT_TRUE(PresenterRig::gone(sheet));
    EXPECT_EQ(rig.session->markup(box.id)->geometry.textContent(), "New text");

    // Escape clears the prompt and the sheet goes with it.
    rig.session->setTextPrompt(TextPrompt{QUuid::createUuid(), box.id, QStringLiteral("New text")});
    sheet = rig.sheets.textSheet();
    ASSERT_TRUE(sheet);
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_FALSE(rig.session->textPrompt());
    EXPECT_TRUE(PresenterRig::gone(sheet));
    EXPECT_EQ(rig.session->markup(box.id)->geometry.textContent(), "New text");
}

TEST(PromptSheets, APromptPendingAtAttachIsAskedAtOnceAndAnotherSessionClosesTheSheets) {
    PresenterRig rig;
    // Set before attach, so no later change announces it; attach has to look for a pending prompt
    // itself.
    rig.session->setCalibrationPrompt(CalibrationPrompt{QUuid::createUuid(), 2, 72});
    rig.sheets.attach(rig.session.get());
    QPointer<QDialog> sheet = rig.sheets.calibrationSheet();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());

    std::unique_ptr<DocumentSession> other = kestrin::testing::sessionOf(kestrin::testing::pagesWithAnnotations(1));
    rig.sheets.attach(other.get());
    EXPECT_TRUE(PresenterRig::gone(sheet));
    EXPECT_TRUE(rig.session->calibrationPrompt());  // still pending in its session

    // Back on the first session, the pending prompt is asked again. This also ends the attachment
    // to `other`, which is destroyed before the rig.
    rig.sheets.attach(rig.session.get());
    ASSERT_TRUE(rig.sheets.calibrationSheet());
    rig.sheets.calibrationSheet()->allPagesToggle()->setChecked(true);
    rig.sheets.calibrationSheet()->distanceField()->setText("2");
    sheet = rig.sheets.calibrationSheet();
    QTest::mouseClick(rig.sheets.calibrationSheet()->applyButton(), Qt::LeftButton);
    EXPECT_FALSE(rig.session->calibrationPrompt());
    EXPECT_TRUE(PresenterRig::gone(sheet));
    // 72 points for 2 feet gives 36 points to the foot, on each of the three pages although the
    // prompt named page index 2.
    for (int page = 0; page < 3; ++page) {
        ASSERT_TRUE(rig.session->state().scale(page));
        EXPECT_DOUBLE_EQ(rig.session->state().scale(page)->pointsPerUnit, 36.0);
    }
    EXPECT_EQ(rig.session->undoActionName(), "Set Scale");

    // A prompt cleared elsewhere closes its sheet; Cancel sets no scale.
    rig.session->setCalibrationPrompt(CalibrationPrompt{QUuid::createUuid(), 0, 72});
    sheet = rig.sheets.calibrationSheet();
    rig.session->setCalibrationPrompt(std::nullopt);
    EXPECT_TRUE(PresenterRig::gone(sheet));
    rig.session->setCalibrationPrompt(CalibrationPrompt{QUuid::createUuid(), 0, 72});
    sheet = rig.sheets.calibrationSheet();
    QTest::mouseClick(rig.sheets.calibrationSheet()->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(rig.session->calibrationPrompt());
    EXPECT_TRUE(PresenterRig::gone(sheet));
    EXPECT_EQ(rig.session->undoActionName(), "Set Scale");
    // One step in all: scaling three pages counts as a single undo, and the cleared and the
    // cancelled prompt added nothing.
    EXPECT_EQ(rig.session->history().undoStack.size(), 1);
}

TEST(PromptSheets, TheDepthSheetRefusesAnInfiniteVolumeAndAppliesAFiniteOne) {
    PresenterRig rig;
    rig.sheets.attach(rig.session.get());
    ostrel::Markup area = kestrin::testing::markupOn(ostrel::MarkupKind::area, 0, 1);
    // 1e300 × a depth of 1e10 is 1e310, beyond a double, so the volume is infinite though both
    // factors are finite. A depth of 2 gives 2e300, which fits.
    area.measurement->worldValue = 1e300;
    rig.session->perform(ostrel::MarkupCommand::addMarkup(area));
    rig.session->setDepthPrompt(DepthPrompt{QUuid::createUuid(), area.id});
    ASSERT_TRUE(rig.sheets.depthSheet());
    QPointer<QDialog> sheet = rig.sheets.depthSheet();
    rig.sheets.depthSheet()->depthField()->setText("1e10");
    QTest::mouseClick(rig.sheets.depthSheet()->okButton(), Qt::LeftButton);
    EXPECT_TRUE(rig.session->depthPrompt());
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(rig.session->markup(area.id)->comments, area.comments);

    rig.sheets.depthSheet()->depthField()->setText("2");
    QTest::mouseClick(rig.sheets.depthSheet()->okButton(), Qt::LeftButton);
    EXPECT_FALSE(rig.session->depthPrompt());
    EXPECT_TRUE(PresenterRig::gone(sheet));
    EXPECT_TRUE(rig.session->markup(area.id)->comments.startsWith("Depth 2"));
    EXPECT_EQ(rig.session->undoActionName(), "Volume");
}

} // namespace
