/*
 * Drives a toolbar of three rows with real clicks, then reads the result back from the workspace,
 * the documents and the drawn pixels. The fixture puts the toolbar and a line edit in an exposed
 * window, because the undo test needs a text field that can hold the focus while toolbar buttons
 * are clicked. Saving and opening go through the fixture's scripted ui: answers are set before the
 * click, and what was asked is read afterwards. The last test needs no workspace and checks the
 * icon colours of a tool button alone.
 */
#include "workspace/LaunchFixture.h"

#include "chrome/ToolbarChrome.h"
#include "chrome/ToolbarProperties.h"
#include "widgets/ChromeButton.h"
#include "widgets/KestrinTheme.h"
#include "widgets/SystemColors.h"
#include "widgets/ToolButton.h"
#include "widgets/WindowDragPad.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

using namespace kestrin;
using ostrel::EditorTool;

namespace {

// The toolbar in a test window, above a line edit that can take the focus.
class ToolbarChromeTest : public LaunchFixture {
  protected:
    // Owns the toolbar and the line edit through Qt's parent links, so the two raw pointers below
    // are valid just as long as this window lives.
    std::unique_ptr<QWidget> window;
    ToolbarChrome* toolbar = nullptr;
    QLineEdit* field = nullptr;

    void SetUp() override {
        // The base comes first, since the toolbar is built on the workspace that must exist by
        // then.
        LaunchFixture::SetUp();
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        toolbar = new ToolbarChrome(*workspace, window.get());
        field = new QLineEdit(window.get());
        layout->addWidget(toolbar);
        layout->addWidget(field);
        window->resize(1100, 200);
        window->show();
        // A fatal failure here makes googletest skip the test body, so no test clicks on a window
        // that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    void TearDown() override {
        // The toolbar was built on the workspace, so the window and its children go before the
        // base class tears its own state down.
        window.reset();
        LaunchFixture::TearDown();
    }

    // A failed ASSERT returns from this helper alone. The calling test is marked as failed but
    // carries on with its next line.
    void click(QAbstractButton* button) {
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // What a row holds, left to right: "pad WxH" (fixed), "pad flexible", "|", a command's symbol
    // or a tool's name.
    QStringList rowContents(int index) const {
        // Turns a row into plain strings, so that a test can compare order, gaps and extras in one
        // go and a failure prints the whole row. Layout items without a widget and widgets hidden
        // themselves leave no entry.
        QStringList contents;
        QLayout* layout = toolbar->row(index)->layout();
        for (int i = 0; i < layout->count(); ++i) {
            QWidget* widget = layout->itemAt(i)->widget();
            if (!widget || widget->isHidden()) {
                continue;
            }
            if (qobject_cast<WindowDragPad*>(widget)) {
                // Equal minimum and maximum sizes leave the layout no room to stretch the pad,
                // which is what fixed means here.
                const bool fixed = widget->minimumSize() == widget->maximumSize();
                contents.append(fixed ? QStringLiteral("pad %1x%2").arg(widget->width()).arg(widget->height())
                                      : QStringLiteral("pad flexible"));
            } else if (auto* command = qobject_cast<ChromeButton*>(widget)) {
                contents.append(command->symbol());
            } else if (auto* tool = qobject_cast<ToolButton*>(widget)) {
                contents.append(ostrel::name(tool->tool()));
            } else if (qobject_cast<ToolbarProperties*>(widget)) {
                contents.append(QStringLiteral("style bar"));
            } else if (widget->size() == QSize(9, 16)) {
                // A separator has no class of its own to test for and is known by its size of 9 by
                // 16. This check comes after the class checks, so a button of that size would
                // still be listed as a button.
                contents.append(QStringLiteral("|"));
            } else {
                // An unexpected widget lands in the list under its class name, so the comparison
                // fails and says what was found.
                contents.append(QStringLiteral("? ") + widget->metaObject()->className());
            }
        }
        return contents;
    }

    // Asks the buttons and not the workspace, and returns a list so that two buttons lit at once
    // would show up. The buttons are used without a null check: a tool in either list must have
    // one.
    QList<EditorTool> selectedTools() const {
        QList<EditorTool> selected;
        // The braces hold pointers, so the two tool lists are walked without being copied.
        for (const auto* tools : {&ToolbarChrome::markupTools(), &ToolbarChrome::measureTools()}) {
            for (const EditorTool tool : *tools) {
                if (toolbar->toolButton(tool)->isSelected()) {
                    selected.append(tool);
                }
            }
        }
        return selected;
    }

    int markupCount(DocumentSession& session) const { return int(session.state().markups.size()); }
};

TEST_F(ToolbarChromeTest, WithoutADocumentTheCommandRowHoldsOnlyTheCommandsAndSaveDoesNothing) {
    // With no document there is no style bar, which would otherwise stand between the second
    // separator and the flexible pad.
    EXPECT_EQ(rowContents(0), QStringList({"doc.badge.plus", "folder", "square.and.arrow.down", "|",
                                           "arrow.uturn.backward", "arrow.uturn.forward", "|", "pad flexible"}));
    // The window manager's frame holds the window's buttons: no room is kept for them here.
    EXPECT_EQ(toolbar->newButton()->mapTo(toolbar, QPoint(0, 0)).x(), 6);
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(toolbar->row(row)->height(), 34) << row;
    }
    // Three rows of 34 make 102, so even one pixel between two rows would fail here.
    EXPECT_EQ(toolbar->height(), 3 * 34) << "no separators between the rows";

    // Without a document the three commands must neither ask, warn nor create anything. The ui and
    // the document list are checked for that below.
    click(toolbar->saveButton());
    click(toolbar->undoButton());
    click(toolbar->redoButton());
    EXPECT_TRUE(ui.suggestedNames.isEmpty()) << "no save panel";
    EXPECT_TRUE(ui.alerts.isEmpty());
    EXPECT_TRUE(workspace->documents().isEmpty());

    click(toolbar->newButton());
    EXPECT_EQ(tabNames(), QStringList({"Untitled"}));
    // The answer must be in place before the click, as the new tab is expected as soon as the
    // click returns.
    ui.openChoices = {{pdfFile("opened.pdf")}};
    click(toolbar->openButton());
    EXPECT_EQ(tabNames(), QStringList({"Untitled", "opened.pdf"}));
}

TEST_F(ToolbarChromeTest, ToolRowsHoldTheirToolsInOrderThenADragArea) {
    QStringList markup;
    for (const EditorTool tool : ToolbarChrome::markupTools()) {
        markup.append(ostrel::name(tool));
    }
    // The literal pins the list itself: a tool added, dropped or moved changes the joined string.
    // The row is then compared with that same list, which ties the layout to it.
    EXPECT_EQ(markup.join(' '), QStringLiteral("pointer select hand typewriter note textBox callout highlight pen eraser "
                                               "line arrow dimension polyline rectangle ellipse polygon cloud cumulus "
                                               "stamp image snapshot"));
    markup.append(QStringLiteral("pad flexible"));
    EXPECT_EQ(rowContents(1), markup);

    QStringList measure;
    for (const EditorTool tool : ToolbarChrome::measureTools()) {
        measure.append(ostrel::name(tool));
    }
    EXPECT_EQ(measure.join(' '), QStringLiteral("calibrate length polylength perimeter area volume diameter radius "
                                                "angle count cutout tidefill"));
    measure.append(QStringLiteral("pad flexible"));
    EXPECT_EQ(rowContents(2), measure);

    // These tools exist but have no button. The lookup answers null for them, so code that may ask
    // for such a tool has to check the result.
    for (const EditorTool tool : {EditorTool::zoom, EditorTool::zoomRectangle, EditorTool::selectText,
                                  EditorTool::lasso}) {
        EXPECT_EQ(toolbar->toolButton(tool), nullptr) << ostrel::name(tool).toStdString();
    }
}

TEST_F(ToolbarChromeTest, TheSelectedButtonFollowsTheWorkspaceToolInPlace) {
    EXPECT_EQ(selectedTools(), QList<EditorTool>({EditorTool::pointer}));
    // Kept to compare addresses later: a toolbar that rebuilt its buttons on a tool change would
    // hand out a different one.
    ToolButton* pointer = toolbar->toolButton(EditorTool::pointer);
    EXPECT_EQ(toolbar->row(1)->layout()->itemAt(0)->widget(), pointer);

    click(toolbar->toolButton(EditorTool::length));
    EXPECT_EQ(workspace->tool(), EditorTool::length);
    EXPECT_EQ(selectedTools(), QList<EditorTool>({EditorTool::length}));
    EXPECT_EQ(toolbar->toolButton(EditorTool::pointer), pointer) << "buttons are kept, not rebuilt";

    // This tool has no button, so the old one must go dark with no other taking its place. Going
    // back to the pointer lights its button again.
    workspace->setTool(EditorTool::zoomRectangle);
    EXPECT_TRUE(selectedTools().isEmpty());
    workspace->setTool(EditorTool::pointer);
    EXPECT_EQ(selectedTools(), QList<EditorTool>({EditorTool::pointer}));
}

TEST_F(ToolbarChromeTest, DimmedToolsAreDrawnFaintButStillSelectTheirTool) {
    for (const auto* tools : {&ToolbarChrome::markupTools(), &ToolbarChrome::measureTools()}) {
        for (const EditorTool tool : *tools) {
            ToolButton* button = toolbar->toolButton(tool);
            const bool dimmed = tool == EditorTool::image || tool == EditorTool::cutout || tool == EditorTool::tidefill;
            // A button without an effect gives null through the cast. It then counts as opacity
            // 1.0 below, so one comparison covers dimmed and plain tools.
            auto* effect = qobject_cast<QGraphicsOpacityEffect*>(button->graphicsEffect());
            EXPECT_EQ(effect != nullptr, dimmed) << ostrel::name(tool).toStdString();
            EXPECT_DOUBLE_EQ(effect ? effect->opacity() : 1.0, dimmed ? 0.45 : 1.0);
            // The faint look must come from the effect and not from disabling the button, since Qt
            // gives a disabled button no clicks.
            EXPECT_TRUE(button->isEnabled());
        }
    }
    for (const EditorTool tool : {EditorTool::image, EditorTool::cutout, EditorTool::tidefill}) {
        click(toolbar->toolButton(tool));
        EXPECT_EQ(workspace->tool(), tool) << ostrel::name(tool).toStdString();
        EXPECT_EQ(selectedTools(), QList<EditorTool>({tool}));
    }
}

TEST_F(ToolbarChromeTest, TooltipsShowTheKeysInNativeNotation) {
    // Calibrate stands for the tools without a key: its tooltip is the bare title, with no
    // brackets after it.
    const std::pair<QAbstractButton*, const char*> cases[] = {
        {toolbar->toolButton(EditorTool::pointer), "Pointer (V)"},
        {toolbar->toolButton(EditorTool::length), "Length (Alt+Shift+L)"},
        {toolbar->toolButton(EditorTool::hand), "Pan (Shift+V)"},
        {toolbar->toolButton(EditorTool::calibrate), "Calibrate"},
        {toolbar->toolButton(EditorTool::dimension), "Dimension (Shift+L)"},
        {toolbar->newButton(), "New (Ctrl+N)"},
        {toolbar->openButton(), "Open (Ctrl+O)"},
        {toolbar->saveButton(), "Save (Ctrl+S)"},
        {toolbar->undoButton(), "Undo (Ctrl+Z)"},
        {toolbar->redoButton(), "Redo (Ctrl+Shift+Z)"},
    };
    for (const auto& [button, tooltip] : cases) {
        EXPECT_EQ(button->toolTip(), QString::fromUtf8(tooltip));
    }
    for (const auto* tools : {&ToolbarChrome::markupTools(), &ToolbarChrome::measureTools()}) {
        for (const EditorTool tool : *tools) {
            const QString tooltip = toolbar->toolButton(tool)->toolTip();
            // The table above samples some buttons, while this loop holds for both tool rows:
            // title first, no empty brackets where a key is missing, and no Mac key symbols.
            EXPECT_TRUE(tooltip.startsWith(ostrel::title(tool))) << tooltip.toStdString();
            EXPECT_FALSE(tooltip.contains(QStringLiteral("()"))) << tooltip.toStdString();
            EXPECT_FALSE(tooltip.contains(QString::fromUtf8("⌘")) || tooltip.contains(QString::fromUtf8("⇧")) ||
                         tooltip.contains(QString::fromUtf8("⌥")))
                << tooltip.toStdString();
        }
    }
}

TEST_F(ToolbarChromeTest, SaveAsksForAFileOnlyForAnUntitledDocument) {
    click(toolbar->newButton());
    DocumentSession* untitled = workspace->active();
    makeDirty(*untitled);
    // The target is set before the click, because the save panel is answered from it while the
    // click runs.
    ui.saveTargets = {path("drawing.pdf")};
    click(toolbar->saveButton());
    EXPECT_EQ(ui.suggestedNames, QStringList({"Untitled.pdf"}));
    // The session reports an absolute path, so the expected one is put in the same form before
    // comparing.
    EXPECT_EQ(untitled->url(), QFileInfo(path("drawing.pdf")).absoluteFilePath());
    EXPECT_FALSE(untitled->isDirty());

    const QString file = pdfFile("saved.pdf");
    workspace->open({file});
    DocumentSession* saved = workspace->active();
    // The bytes are read before the edit. The file object ends with the lambda, so the file is
    // closed again before the save writes to it.
    const QByteArray before = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    makeDirty(*saved, 7);
    click(toolbar->saveButton());
    // The list still holds the one name from the untitled document, which shows that this save
    // went straight to the known file.
    EXPECT_EQ(ui.suggestedNames.size(), 1) << "no second save panel";
    EXPECT_FALSE(saved->isDirty());
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_NE(written.readAll(), before) << "written to its own file";
    EXPECT_TRUE(ui.alerts.isEmpty());
}

TEST_F(ToolbarChromeTest, UndoAndRedoActOnTheFocusedTextOrElseOnlyTheActiveTab) {
    workspace->open({pdfFile("a.pdf"), pdfFile("b.pdf")});
    DocumentSession* a = workspace->documents().at(0);
    DocumentSession* b = workspace->documents().at(1);
    // Counted before the edit, so the checks below can say that tab a still has its own added
    // markup: aStart + 1.
    const int aStart = markupCount(*a);
    makeDirty(*a, 1);
    makeDirty(*b, 2);
    ASSERT_EQ(workspace->active(), b);
    const int bWithMarkup = markupCount(*b);

    window->activateWindow();
    // In Qt a widget has the keyboard focus only while its window is active, so the focus checks
    // below would fail without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    field->setFocus();
    QTest::keyClicks(field, "abc");
    ASSERT_EQ(field->text(), "abc");
    click(toolbar->undoButton());
    // Any change from the typed text will do. How many letters one undo takes back is left open.
    EXPECT_NE(field->text(), "abc") << "the field's typing is undone";
    EXPECT_EQ(markupCount(*b), bWithMarkup) << "the document is left alone";
    EXPECT_TRUE(field->hasFocus()) << "the toolbar takes no focus";
    click(toolbar->redoButton());
    EXPECT_EQ(field->text(), "abc");
    EXPECT_EQ(markupCount(*b), bWithMarkup);

    // From here no text field has the focus, so the same buttons must turn to the active document,
    // which is b.
    field->clearFocus();
    click(toolbar->undoButton());
    EXPECT_EQ(markupCount(*b), bWithMarkup - 1) << "the active tab's last step";
    EXPECT_EQ(markupCount(*a), aStart + 1) << "never another tab's";
    // The one edit in b is already undone. A toolbar that looked further for something to undo
    // would now lower a's count.
    click(toolbar->undoButton());
    EXPECT_EQ(markupCount(*a), aStart + 1) << "nothing left to undo in the active tab: nothing happens";
    // The step undone in b is still there to redo, so the undo with nothing to do has not
    // disturbed it.
    click(toolbar->redoButton());
    EXPECT_EQ(markupCount(*b), bWithMarkup);
    EXPECT_EQ(field->text(), "abc");
}

TEST_F(ToolbarChromeTest, TheBandIsTheDarkChromeWithTheSelectedToolFilledInTheAccent) {
    const QImage image = toolbar->grab().toImage();
    // A free stretch of each row.
    for (int row = 0; row < 3; ++row) {
        // Samples the middle of each row, at heights 17, 51 and 85, and 20 from the right edge,
        // where the flexible pad lies.
        const QPoint at(toolbar->width() - 20, row * 34 + 17);
        EXPECT_EQ(QColor(image.pixel(at)).name(), QStringLiteral("#252d3a")) << row;
    }
    ToolButton* pointer = toolbar->toolButton(EditorTool::pointer);
    // A point near the button's left edge, where the fill shows and not the icon. It is reused
    // after the tool change, which works because the buttons keep their places.
    const QPoint corner = pointer->mapTo(toolbar, QPoint(3, 12));
    EXPECT_EQ(QColor(image.pixel(corner)).name(), KestrinTheme::accent().name());

    toolbar->toolButton(EditorTool::pen)->click();
    const QImage after = toolbar->grab().toImage();
    EXPECT_EQ(QColor(after.pixel(corner)).name(), QStringLiteral("#252d3a"));
    EXPECT_EQ(QColor(after.pixel(toolbar->toolButton(EditorTool::pen)->mapTo(toolbar, QPoint(3, 12)))).name(),
              KestrinTheme::accent().name());

    // The search goes through all levels below the toolbar. A button that took the focus on a
    // click would pull it away from a text field, and undo would then act on the document instead.
    for (QAbstractButton* button : toolbar->findChildren<QAbstractButton*>()) {
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
    }
}

TEST(ToolButton, UnselectedIconsAreWhiteOnTheChromeAndPrimaryOnAPanel) {
    const QColor primary = kestrin::systemColor(kestrin::SystemColor::label);
    const struct {
        bool selected;
        KestrinButtonSurface surface;
        QColor color;
    } cases[] = {
        {true, KestrinButtonSurface::chrome, QColor(Qt::white)},
        {false, KestrinButtonSurface::chrome, kestrin::withOpacity(Qt::white, 0.88)},
        {true, KestrinButtonSurface::panel, QColor(Qt::white)},
        {false, KestrinButtonSurface::panel, kestrin::withOpacity(primary, 0.9)},
    };
    // Compared as packed 8-bit channels, so that rounding in how a colour stores its opacity does
    // not matter.
    for (const auto& c : cases) {
        EXPECT_EQ(ToolButton::iconColor(c.selected, c.surface).rgba(), c.color.rgba())
            << c.selected << " " << int(c.surface);
    }

    // The icon follows a change of the selected look made through the plain button.
    QWidget window;
    // A plain white ground behind the button makes the darkest pixel meaningful once the button is
    // no longer filled.
    window.setAutoFillBackground(true);
    QPalette colours = window.palette();
    colours.setColor(QPalette::Window, Qt::white);
    window.setPalette(colours);
    auto* button = new ToolButton(EditorTool::rectangle, true, {}, KestrinButtonSurface::panel, &window);
    window.resize(40, 40);
    window.show();
    const auto darkest = [&] {
        const QImage image = button->grab().toImage();
        // Starts at 765, the channel sum of pure white, so a lower result means that something
        // darker was drawn.
        int least = 255 * 3;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                least = std::min(least, c.red() + c.green() + c.blue());
            }
        }
        return least;
    };
    const int selectedDarkest = darkest();
    // The call goes through the base class on purpose: code that knows the button just as a plain
    // one must still get the icon redrawn in its new colour.
    static_cast<KestrinButtonStyle*>(button)->setSelected(false);
    EXPECT_LT(darkest(), selectedDarkest) << "a dark icon on white once unselected";
}

} // namespace
