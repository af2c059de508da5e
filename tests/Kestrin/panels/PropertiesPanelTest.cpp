/*
 * Drives a properties panel through its own widgets and checks what reaches the session's markups,
 * its undo history and the workspace's tool defaults. The fixture opens a new document and places
 * the panel in a shown window next to a spare line edit; a test then adds markups, selects them or
 * picks a tool, and works the sliders, fields and boxes. The selection decides where an edit goes:
 * to the selected markups as an undo step, or, with nothing selected, to the defaults of the
 * current tool. Slider drags are recorded on release, and text drafts on Return or when the focus
 * leaves. Destroying the panel also settles whatever is still pending.
 */
#include "workspace/LaunchFixture.h"

#include "editing/MarkupCommand.h"
#include "markup/ColorSwatchPalette.h"
#include "panels/PropertiesPanel.h"
#include "widgets/InlineColorPicker.h"
#include "widgets/KestrinButtonStyle.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace kestrin;
using ostrel::EditorTool;
using ostrel::Markup;
using ostrel::MarkupKind;
using ostrel::MarkupLineEnding;
using ostrel::MarkupStatus;

namespace {

// A properties panel over an untitled one-page document, in a window with one more field to
// take the focus away.
class PropertiesPanelTest : public LaunchFixture {
  protected:
    std::unique_ptr<QWidget> window;
    // The window owns the panel as its child. The guarded pointer turns null when the panel is
    // deleted, so a test may delete it and put another in its place.
    QPointer<PropertiesPanel> panel;
    QLineEdit* elsewhere = nullptr;
    DocumentSession* session = nullptr;

    // The base fixture has to run first because the workspace comes from it. A failed assertion
    // here ends the set-up, and the test body is then not run.
    void SetUp() override {
        LaunchFixture::SetUp();
        workspace->newDocument();
        session = workspace->active();
        ASSERT_NE(session, nullptr);
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        elsewhere = new QLineEdit(window.get());
        layout->addWidget(elsewhere);
        panel = new PropertiesPanel(*workspace, session, window.get());
        layout->addWidget(panel, 1);
        window->resize(320, 1100);
        window->show();
        window->activateWindow();
        // Focus changes take effect only in an active window. Without this wait the focus checks
        // in typeInto and leaveField could fail, and drafts would not be committed by leaving a
        // field.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // The window, and with it the panel, goes before the base fixture is taken down: the panel
    // refers to the workspace and session and may still write a pending edit while it is
    // destroyed.
    void TearDown() override {
        window.reset();
        LaunchFixture::TearDown();
    }

    // Adds a markup of the kind, changed by `change`; its id.
    QUuid add(MarkupKind kind, int serial, const std::function<void(Markup&)>& change = {}) {
        Markup markup = kestrin::testing::markupOn(kind, 0, serial);
        // An empty std::function tests false; calling it would throw, so the default argument has
        // to be skipped.
        if (change) {
            change(markup);
        }
        // The markup is added by a command, as an edit would be. Tests therefore count their steps
        // and clear the dirty flag after the last add, so that the set-up is not taken for the
        // effect under test.
        session->perform(ostrel::MarkupCommand::addMarkup(markup));
        return markup.id;
    }

    Markup markup(const QUuid& id) const {
        if (const std::optional<Markup> m = session->markup(id)) {
            return *m;
        }
        // A fatal assertion cannot be used in a function that returns a value. The failure is
        // recorded and an empty markup returned, so the caller's comparisons go on and fail in
        // their turn.
        ADD_FAILURE() << "no markup " << id.toString().toStdString();
        return {};
    }

    // The fallback text makes a missing undo action show up as a readable mismatch instead of an
    // access to an empty optional.
    QString undoName() const { return session->undoActionName().value_or(QStringLiteral("(none)")); }
    // Depth of the undo stack. Tests compare it with a count taken earlier, never with a fixed
    // number, since adding markups comes first.
    int steps() const { return int(session->history().undoStack.size()); }

    // The parts shown besides the header.
    QStringList shownParts() const {
        // The names are added in a fixed order, so a test can compare the whole list and notice a
        // part that is shown too many as well as one that is missing.
        QStringList parts;
        // isHidden tells whether this widget itself was hidden, whatever the state of its
        // ancestors, whereas isVisible would also depend on the window being shown.
        const auto shown = [](const QWidget* w) { return !w->isHidden(); };
        if (shown(panel->hintLabel())) {
            parts << "hint";
        }
        if (shown(panel->generalSection())) {
            parts << "general";
        }
        // Some sections are reached through a widget inside them. The author field sits two levels
        // below its section, the sliders and boxes used further down sit one level below theirs; a
        // change to the panel's nesting has to be followed here.
        if (shown(panel->authorField()->parentWidget()->parentWidget())) {
            parts << "selection";
        }
        if (shown(panel->cloudSizeSlider()->parentWidget())) {
            parts << "cloud";
        }
        if (shown(panel->lineEndBox()->parentWidget())) {
            parts << "ends";
        }
        if (shown(panel->fontBox()->parentWidget())) {
            parts << "text";
        }
        if (shown(panel->measurementSection())) {
            parts << "measurement";
        }
        return parts;
    }

    static void choose(QComboBox* box, const QString& text) {
        const int index = box->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        // Setting the index from code does not emit activated, which Qt keeps for choices by the
        // user. It is emitted by hand, and so also goes out when the text chosen is already the
        // current one.
        box->setCurrentIndex(index);
        emit box->activated(index);
    }

    // On its box: the row is wider than the box and its text.
    static void clickBox(QCheckBox* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2)); }

    static QStringList rows(const QComboBox* box) {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i) {
            texts << box->itemText(i);
        }
        return texts;
    }

    // A drag as the slider reports it: pressed, moved through the positions, released.
    static void drag(QSlider* slider, const QList<int>& positions, bool release = true) {
        // While the slider is down, each new position counts as a move by the user. Putting it up
        // again emits the release signal, which is where the panel ends the drag.
        slider->setSliderDown(true);
        for (const int position : positions) {
            slider->setSliderPosition(position);
        }
        // With release false the slider stays down, so a test can look at the state in mid-drag
        // and then release it or delete the panel.
        if (release) {
            slider->setSliderDown(false);
        }
    }

    void typeInto(QWidget* field, const QString& text) {
        field->setFocus();
        ASSERT_TRUE(field->hasFocus());
        // Puts the cursor behind the existing text without selecting it, so the keys append:
        // "Rectangle" and " for A" give "Rectangle for A". The comments field is no QLineEdit, so
        // the cast gives null and the step is skipped.
        if (auto* line = qobject_cast<QLineEdit*>(field)) {
            line->end(false);
        }
        QTest::keyClicks(field, text);
    }

    void leaveField() {
        // Losing the focus is what makes the panel commit a draft, so tests call this before they
        // look at the markup.
        elsewhere->setFocus();
        ASSERT_TRUE(elsewhere->hasFocus());
    }
};

// The header names the kind of markup a tool makes, not the tool: the typewriter shows "Text Box"
// and the dimension tool "Length". A selection wins over the tool, as in the "length" case, where
// the rectangle tool is active. With two markups the header gives their number, and the line
// brings in its "ends" part although the rectangle alone would not.
TEST_F(PropertiesPanelTest, HeaderAndRowsFollowTheSelectionAndTheTool) {
    const struct {
        const char* name;
        EditorTool tool;
        QList<MarkupKind> selected;
        QString header;
        QStringList parts;
    } cases[] = {
        {"pointer", EditorTool::pointer, {}, "Properties", {"hint"}},
        {"rectangle tool", EditorTool::rectangle, {}, "Tool defaults — Rectangle", {"general"}},
        {"typewriter", EditorTool::typewriter, {}, "Tool defaults — Text Box", {"general", "text"}},
        {"dimension", EditorTool::dimension, {}, "Tool defaults — Length", {"general", "ends"}},
        {"cloud tool", EditorTool::cloud, {}, "Tool defaults — Cloud", {"general", "cloud"}},
        {"text box", EditorTool::pointer, {MarkupKind::textBox}, "Text Box", {"general", "selection", "text"}},
        {"line and rectangle", EditorTool::pointer, {MarkupKind::line, MarkupKind::rectangle}, "2 markups",
         {"general", "selection", "ends"}},
        {"length", EditorTool::rectangle, {MarkupKind::length}, "Length", {"general", "selection", "ends", "measurement"}},
        {"cloud", EditorTool::pointer, {MarkupKind::cloud}, "Cloud", {"general", "selection", "cloud"}},
    };
    // Runs on through the cases, because markups of earlier cases stay in the document and the new
    // ones need serials of their own.
    int serial = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        workspace->selectTool(c.tool);
        QSet<QUuid> ids;
        for (const MarkupKind kind : c.selected) {
            ids.insert(add(kind, ++serial));
        }
        // Set for an empty list too, so that a case without markups does not inherit the selection
        // of the one before.
        session->setSelection(ids);
        EXPECT_EQ(panel->headerLabel()->text(), c.header);
        EXPECT_EQ(shownParts(), c.parts);
        // The rectangle tool's defaults have not been touched at this point, so these are the
        // standard values, formatted with their units.
        if (c.tool == EditorTool::rectangle && c.selected.isEmpty()) {
            EXPECT_EQ(panel->subjectField()->text(), "Rectangle");
            EXPECT_EQ(panel->lineWidthValue()->text(), "2.0 pt");
            EXPECT_EQ(panel->opacityValue()->text(), "100%");
        }
    }
}

// Nothing is selected, so the choice changes the tool's defaults. The panel has to show the new
// rows in answer to that change, with no new selection or tool to prompt it.
TEST_F(PropertiesPanelTest, TheCloudLineStyleOfAToolShowsTheCloudRowsAtOnce) {
    workspace->selectTool(EditorTool::rectangle);
    ASSERT_FALSE(shownParts().contains("cloud"));
    choose(panel->lineStyleBox(), "Cloud");
    EXPECT_TRUE(shownParts().contains("cloud"));
    // A cloud needs scallops: the default intensity comes with the pattern.
    EXPECT_EQ(panel->cloudSizeValue()->text(), "2.00");
    // Tool defaults belong to the workspace and not to the document, so there is nothing to undo.
    EXPECT_FALSE(session->canUndo());
}

TEST_F(PropertiesPanelTest, ValuesComeFromTheFirstSelectedMarkup) {
    // A font outside the four standard ones is appended as a fifth row so that the box can show
    // it. The row goes again with the next selection, where the count is back to four.
    const QUuid oblique = add(MarkupKind::textBox, 1, [](Markup& m) { m.style.fontName = "Helvetica-Oblique"; });
    session->setSelection({oblique});
    EXPECT_EQ(rows(panel->fontBox()),
              QStringList({"Helvetica", "Helvetica-Bold", "Times-Roman", "Courier", "Helvetica-Oblique"}));
    EXPECT_EQ(panel->fontBox()->currentText(), "Helvetica-Oblique");

    const QUuid flat = add(MarkupKind::cloud, 2, [](Markup& m) { m.style.cloudIntensity = 0; });
    session->setSelection({flat});
    // The label gives the stored intensity, 0, while the slider stands at the default of 2, which
    // is position 2 × 4 = 8.
    EXPECT_EQ(panel->cloudSizeValue()->text(), "0.00");
    EXPECT_EQ(panel->cloudSizeSlider()->value(), 8); // 2 in quarters
    EXPECT_EQ(panel->fontBox()->count(), 4);

    // An arrow whose stored ending is none is still shown with a head, as "Closed Arrow"; the box
    // does not simply repeat the stored value.
    const QUuid arrow = add(MarkupKind::arrow, 3, [](Markup& m) { m.style.lineEnd = MarkupLineEnding::none; });
    session->setSelection({arrow});
    EXPECT_EQ(panel->lineEndBox()->currentText(), "Closed Arrow");

    // An empty layer name appears as the word "None". Typing that word is read back as no layer,
    // which the layer test further down checks.
    const QUuid plain = add(MarkupKind::rectangle, 4, [](Markup& m) { m.layerName.clear(); });
    session->setSelection({plain});
    EXPECT_EQ(panel->layerField()->text(), "None");
    EXPECT_EQ(panel->authorField()->text(), "Ana Reviewer");
}

TEST_F(PropertiesPanelTest, ALengthShowsItsMeasurementAndTheScale) {
    const QUuid length = add(MarkupKind::length, 1);
    session->setSelection({length});
    EXPECT_EQ(panel->measurementText()->text(), markup(length).measurement->display);
    EXPECT_EQ(panel->scaleText()->text(), "No scale");
    EXPECT_FALSE(panel->calibrateButton()->isHidden());
    EXPECT_EQ(panel->precisionBox()->currentText(), "1/16");

    // The button starts no calibration of its own accord beyond choosing the tool; the check is on
    // the workspace, which holds the current tool.
    QTest::mouseClick(panel->calibrateButton(), Qt::LeftButton);
    EXPECT_EQ(workspace->tool(), EditorTool::calibrate);
}

// MARK: Sliders

TEST_F(PropertiesPanelTest, ALineWidthDragOnThreeMarkupsPreviewsLiveAndIsOneStep) {
    QSet<QUuid> ids;
    for (int serial = 1; serial <= 3; ++serial) {
        ids.insert(add(MarkupKind::rectangle, serial, [](Markup& m) { m.style.lineWidth = 2; }));
    }
    session->setSelection(ids);
    const int before = steps();
    QSlider* slider = panel->lineWidthSlider();
    // The slider counts tenths of a point, so 2 pt is position 20, and the positions 35 and 60
    // below stand for 3.5 and 6 pt.
    EXPECT_EQ(slider->value(), 20);

    drag(slider, {35, 60}, false);
    for (const QUuid& id : ids) {
        EXPECT_EQ(markup(id).style.lineWidth, 6);
    }
    // In mid-drag the markups already carry the new width, but no step has been recorded. The
    // history changes only on release.
    EXPECT_EQ(steps(), before);
    EXPECT_EQ(panel->lineWidthValue()->text(), "6.0 pt");
    slider->setSliderDown(false);

    // Three markups and two positions still make a single step, so one undo has to bring back the
    // width from before the drag, 2 pt, and not the 3.5 pt passed on the way. The slider follows
    // the undo to 20.
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(undoName(), "Line Width");
    EXPECT_TRUE(session->isDirty());
    session->undo();
    for (const QUuid& id : ids) {
        EXPECT_EQ(markup(id).style.lineWidth, 2);
    }
    EXPECT_EQ(slider->value(), 20);
}

TEST_F(PropertiesPanelTest, ADragAwayAndBackOnACleanDocumentLeavesNoTrace) {
    const QUuid id = add(MarkupKind::rectangle, 1);
    session->setSelection({id});
    // Clears the flag so that a dirty document at the end could come only from the drag.
    session->setDirty(false);
    const Markup original = markup(id);
    const int before = steps();

    // The last position, 100, is the opacity the markup started with. The panel has to compare the
    // end of the drag with its start, since the positions between did change the markup as a
    // preview.
    drag(panel->opacitySlider(), {50, 20, 100});

    EXPECT_EQ(steps(), before);
    EXPECT_EQ(markup(id), original);
    EXPECT_FALSE(session->isDirty());
}

TEST_F(PropertiesPanelTest, WithNothingSelectedADragSetsTheToolDefaultOnlyAtTheEnd) {
    // This markup is of the tool's kind but not selected. It shows that a change of the defaults
    // leaves existing markups alone.
    const QUuid id = add(MarkupKind::rectangle, 1);
    const Markup original = markup(id);
    workspace->selectTool(EditorTool::rectangle);
    const int before = steps();

    drag(panel->lineWidthSlider(), {40, 60}, false);
    // The workspace may hold no entry for the kind yet, so the standard style stands in. Either
    // way the width is still 2 during the drag: tool defaults get no live preview.
    EXPECT_EQ(workspace->toolStyles().value(MarkupKind::rectangle, ostrel::MarkupStyle::standard(MarkupKind::rectangle))
                  .lineWidth,
              2);
    panel->lineWidthSlider()->setSliderDown(false);

    // Read without a fallback this time, because the release must have stored an entry. The tool
    // context has to agree, as it holds the style the current tool works with.
    EXPECT_EQ(workspace->toolStyles().value(MarkupKind::rectangle).lineWidth, 6);
    EXPECT_EQ(workspace->toolContext().style.lineWidth, 6);
    EXPECT_EQ(markup(id), original);
    EXPECT_EQ(steps(), before);
}

TEST_F(PropertiesPanelTest, ATrackClickAndAKeyStepAreOneStepEach) {
    const QUuid id = add(MarkupKind::rectangle, 1, [](Markup& m) { m.style.lineWidth = 2; });
    session->setSelection({id});
    QSlider* slider = panel->lineWidthSlider();
    const int before = steps();

    // Far right of the groove, away from the handle: a page step up.
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() - 4, slider->height() / 2));
    // How far a page step goes is left to the slider, so the width reached is kept as the base for
    // the key step instead of being written out.
    const double paged = markup(id).style.lineWidth;
    EXPECT_GT(paged, 2);
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(undoName(), "Line Width");

    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Right);
    // One key step is one slider unit, a tenth of a point. The two edits follow each other under
    // the same name and still have to stay separate steps.
    EXPECT_DOUBLE_EQ(markup(id).style.lineWidth, paged + 0.1);
    EXPECT_EQ(steps(), before + 2);
    EXPECT_EQ(undoName(), "Line Width");
}

// MARK: Text fields

TEST_F(PropertiesPanelTest, ADraftGoesToTheMarkupItWasTypedFor) {
    // Two kinds with different default subjects make it plain whose subject the field shows. The
    // draft must survive the change of selection and be written to the markup selected when typing
    // began.
    const QUuid a = add(MarkupKind::rectangle, 1);
    const QUuid b = add(MarkupKind::ellipse, 2);
    session->setSelection({a});
    typeInto(panel->subjectField(), " for A");

    // The canvas selects B before the focus leaves the field.
    session->setSelection({b});
    EXPECT_EQ(panel->subjectField()->text(), "Rectangle for A");
    leaveField();

    EXPECT_EQ(markup(a).subject, "Rectangle for A");
    EXPECT_EQ(markup(b).subject, "Ellipse");
    EXPECT_EQ(undoName(), "Subject");
    // Once the field is left it shows what is selected.
    EXPECT_EQ(panel->subjectField()->text(), "Ellipse");
}

TEST_F(PropertiesPanelTest, NothingIsLostWhenThePanelGoes) {
    // The fixture's own panel is removed first, so that in each round just one panel follows the
    // session and records steps.
    delete panel;
    enum class Work { dragChanged, dragBack, typedDraft, closedTab };
    for (const Work work : {Work::dragChanged, Work::dragBack, Work::typedDraft, Work::closedTab}) {
        SCOPED_TRACE(int(work));
        panel = new PropertiesPanel(*workspace, session, window.get());
        window->layout()->addWidget(panel);
        // Shown explicitly, because the window is already visible and a child added now does not
        // appear by itself at once. The typing below needs a field that can take the focus.
        panel->show();
        const QUuid id = add(MarkupKind::rectangle, 10 + int(work), [](Markup& m) { m.style.lineWidth = 2; });
        session->setSelection({id});
        session->setDirty(false);
        const Markup original = markup(id);
        const int before = steps();

        if (work == Work::typedDraft || work == Work::closedTab) {
            typeInto(panel->commentsField(), "kept");
        } else {
            // The drag is left unfinished. Position 50 is 5 pt, a real change; 50 and then 20 ends
            // at the 2 pt the markup began with.
            drag(panel->lineWidthSlider(), work == Work::dragChanged ? QList<int>{50} : QList<int>{50, 20}, false);
        }
        if (work == Work::closedTab) {
            // Closes the document while a draft is pending and the panel still exists. Deleting
            // the panel afterwards must cope with a session that is no longer open.
            workspace->close(session->id());
            ASSERT_TRUE(workspace->documents().isEmpty());
            delete panel;
            // The panel had nothing left to write to.
            workspace->newDocument();
            // The fixture's pointer still named the closed session, so it is renewed before the
            // next use.
            session = workspace->active();
            continue;
        }
        delete panel;

        // The preview has to leave the markup as it was, record no step and keep the document
        // unmodified, just as a released drag back to the start would.
        if (work == Work::dragBack) {
            EXPECT_EQ(steps(), before);
            EXPECT_EQ(markup(id), original);
            EXPECT_FALSE(session->isDirty());
        } else {
            EXPECT_EQ(steps(), before + 1);
            EXPECT_EQ(undoName(), work == Work::dragChanged ? "Line Width" : "Comments");
            EXPECT_TRUE(session->isDirty());
        }
        if (work == Work::dragChanged) {
            EXPECT_EQ(markup(id).style.lineWidth, 5);
        }
        if (work == Work::typedDraft) {
            EXPECT_EQ(markup(id).comments, "kept");
        }
    }
}

TEST_F(PropertiesPanelTest, ABlankSubjectIsTheKindsDefaultSubject) {
    const QUuid cloud = add(MarkupKind::cloud, 1, [](Markup& m) { m.subject = "Revision"; });
    session->setSelection({cloud});
    panel->subjectField()->setFocus();
    panel->subjectField()->selectAll();
    QTest::keyClicks(panel->subjectField(), "   ");
    // Return commits while the field keeps the focus. Three blanks count as no subject, so the
    // markup gets "Cloud", the default of its kind, in place of "Revision".
    QTest::keyClick(panel->subjectField(), Qt::Key_Return);
    EXPECT_EQ(markup(cloud).subject, "Cloud");
    EXPECT_EQ(undoName(), "Subject");
    leaveField();

    // With the selection empty the same field edits the cloud tool's subject. Here too blanks are
    // stored as the default name and not as an empty override.
    session->setSelection({});
    workspace->selectTool(EditorTool::cloud);
    panel->subjectField()->setFocus();
    panel->subjectField()->selectAll();
    QTest::keyClicks(panel->subjectField(), "  ");
    leaveField();
    EXPECT_EQ(workspace->subjectOverrides().value(MarkupKind::cloud), "Cloud");
}

TEST_F(PropertiesPanelTest, AnAuthorIsNeverCleared) {
    const QUuid id = add(MarkupKind::rectangle, 1);
    session->setSelection({id});
    // Unlike a blank subject, a blank author has no default to fall back on: the draft is dropped,
    // the field shows the old name again and no step is recorded.
    const int before = steps();
    panel->authorField()->setFocus();
    panel->authorField()->selectAll();
    QTest::keyClicks(panel->authorField(), "  ");
    leaveField();
    EXPECT_EQ(panel->authorField()->text(), "Ana Reviewer");
    EXPECT_EQ(markup(id).author, "Ana Reviewer");
    EXPECT_EQ(steps(), before);
}

TEST_F(PropertiesPanelTest, NoneOrNothingAsLayerMeansNoLayer) {
    for (const QString& typed : {QStringLiteral("None"), QString()}) {
        SCOPED_TRACE(typed.toStdString());
        const QUuid id = add(MarkupKind::rectangle, typed.isEmpty() ? 1 : 2, [](Markup& m) { m.layerName = "Walls"; });
        session->setSelection({id});
        EXPECT_EQ(panel->layerField()->text(), "Walls");
        panel->layerField()->setFocus();
        panel->layerField()->selectAll();
        // Deletes the selected text by a key of its own. In the round with an empty string
        // keyClicks sends nothing, and the old name "Walls" would otherwise stay.
        QTest::keyClick(panel->layerField(), Qt::Key_Delete);
        QTest::keyClicks(panel->layerField(), typed);
        leaveField();
        EXPECT_EQ(markup(id).layerName, "");
        EXPECT_EQ(undoName(), "Layer");
        EXPECT_EQ(panel->layerField()->text(), "None");
    }
}

TEST_F(PropertiesPanelTest, CommentsKeepTheirLineBreaksAndUnchangedTextRecordsNothing) {
    const QUuid id = add(MarkupKind::rectangle, 1);
    session->setSelection({id});
    typeInto(panel->commentsField(), "Check");
    // Shift and Return puts a break into the draft without committing it, so the markup's comments
    // are still empty. Plain Return then commits and adds no break itself, which leaves exactly
    // one after "Check".
    QTest::keyClick(panel->commentsField(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(markup(id).comments, "");
    QTest::keyClick(panel->commentsField(), Qt::Key_Return);
    EXPECT_EQ(markup(id).comments, "Check\n");
    EXPECT_EQ(undoName(), "Comments");

    // Counted after the commit. Leaving the field again, or focusing another one without typing,
    // compares equal with the stored text and must not add a step.
    const int before = steps();
    leaveField();
    typeInto(panel->subjectField(), "");
    leaveField();
    EXPECT_EQ(steps(), before);
}

// MARK: Immediate edits

TEST_F(PropertiesPanelTest, StatusAndLockAlwaysRecordAStep) {
    // These boxes keep no draft: a choice or click is recorded at once, so the test neither
    // releases anything nor moves the focus.
    const QUuid id = add(MarkupKind::rectangle, 1);
    session->setSelection({id});
    const int before = steps();
    choose(panel->statusBox(), "None");
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(undoName(), "Status");
    choose(panel->statusBox(), "Accepted");
    EXPECT_EQ(markup(id).status, MarkupStatus::accepted);

    clickBox(panel->lockBox());
    EXPECT_TRUE(markup(id).isLocked);
    EXPECT_EQ(undoName(), "Lock");
    EXPECT_TRUE(panel->lockBox()->isChecked());
    // A locked markup must still accept this one edit, or it could not be unlocked. The step is
    // named after the direction of the change.
    clickBox(panel->lockBox());
    EXPECT_FALSE(markup(id).isLocked);
    EXPECT_EQ(undoName(), "Unlock");
}

TEST_F(PropertiesPanelTest, AStrokeAlreadyShownRecordsNothing) {
    // The grid lists its cells in the order of the palette, so cells[4] is this colour and
    // cells[10] is the entry with the same index.
    const ostrel::RGBA red = ostrel::ColorSwatchPalette::standard[4];
    const QUuid id = add(MarkupKind::rectangle, 1, [red](Markup& m) { m.style.stroke = red; });
    session->setSelection({id});
    const int before = steps();
    QTest::mouseClick(panel->strokePicker()->swatchButton(), Qt::LeftButton);
    ASSERT_NE(panel->strokePicker()->popover(), nullptr);
    QWidget* grid = panel->strokePicker()->popover()->findChild<QWidget*>("paletteGrid");
    ASSERT_NE(grid, nullptr);
    // Direct children only, so that buttons nested deeper in the grid cannot shift the indexes.
    const auto cells = grid->findChildren<KestrinButtonStyle*>(QString(), Qt::FindDirectChildrenOnly);
    QTest::mouseClick(cells[4], Qt::LeftButton);
    EXPECT_EQ(steps(), before);

    // The popover is opened again but the cells found the first time are reused, which relies on
    // the grid outliving the closing of the popover.
    QTest::mouseClick(panel->strokePicker()->swatchButton(), Qt::LeftButton);
    QTest::mouseClick(cells[10], Qt::LeftButton);
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(undoName(), "Stroke Color");
    EXPECT_EQ(workspace->recentColors().value(0), ostrel::ColorSwatchPalette::standard[10]);
}

TEST_F(PropertiesPanelTest, ALineEndTurnsALineIntoAnArrowInOneStep) {
    const QUuid id = add(MarkupKind::line, 1);
    session->setSelection({id});
    // A plain line cannot carry a head, so the kind changes along with the ending. Both belong to
    // one step, and the single undo below has to bring back the two together.
    choose(panel->lineEndBox(), "Open Arrow");
    EXPECT_EQ(markup(id).kind, MarkupKind::arrow);
    EXPECT_EQ(markup(id).style.lineEnd, MarkupLineEnding::openArrow);
    EXPECT_EQ(undoName(), "Line End");
    EXPECT_EQ(panel->headerLabel()->text(), "Arrow");
    session->undo();
    EXPECT_EQ(markup(id).kind, MarkupKind::line);
    EXPECT_EQ(markup(id).style.lineEnd, MarkupLineEnding::none);
}

TEST_F(PropertiesPanelTest, AFontSizeSetWithTheNoteToolIsTheDefaultOfEveryTextBoxTool) {
    // Text tools share the defaults stored for the text box kind, so a size set with the note tool
    // turns up under the other two. This slider counts whole points: position 20 is 20 pt, with no
    // tenths as for the line width.
    workspace->selectTool(EditorTool::note);
    drag(panel->fontSizeSlider(), {20});
    EXPECT_EQ(workspace->toolStyles().value(MarkupKind::textBox).fontSize, 20);
    for (const EditorTool tool : {EditorTool::textBox, EditorTool::typewriter}) {
        workspace->selectTool(tool);
        EXPECT_EQ(workspace->toolContext().style.fontSize, 20);
        EXPECT_EQ(panel->fontSizeValue()->text(), "20 pt");
    }
}

} // namespace
