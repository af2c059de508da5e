/*
 * Runs a StatusBar against a session and the shared workspace and checks it from both ends:
 * changes to the session or workspace must reach the labels, and clicks on the toggles must reach
 * the workspace flags. Child widgets are looked up by object name or by tooltip title, so renaming
 * either in the bar breaks these tests. Each bar is built after its session has been opened and is
 * a local variable, so it is gone before the fixture tears the workspace down.
 */
#include <gtest/gtest.h>

#include "ChromeBarFixture.h"
#include "chrome/StatusBar.h"
#include "widgets/ElidedLabel.h"
#include "widgets/KestrinButtonStyle.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QSet>

using namespace kestrin;
using namespace kestrin::testing;

namespace {

using Flag = bool (WorkspaceModel::*)() const;

// Ties a button's tooltip title to the workspace getter it must mirror. The member function
// pointer lets one loop read whichever flag belongs to the row.
struct Toggle {
    const char* title;
    Flag flag;
};

// A row added here is picked up by both toggle loops. The at-rest test expects every title except
// "Reuse" to start off.
const Toggle toggles[] = {
    {"Snap to Grid", &WorkspaceModel::snapToGrid},   {"Snap to Content", &WorkspaceModel::snapToContent},
    {"Snap to Markup", &WorkspaceModel::snapToMarkup}, {"Show Grid", &WorkspaceModel::showGrid},
    {"Reuse", &WorkspaceModel::reuseMarkup},
};

// Reads the full text, not the part left after eliding, which is shownText(). A name that matches
// no label yields "(missing)", so the comparison fails with a readable value instead of
// dereferencing null.
QString shown(const StatusBar& bar, const char* name) {
    if (const auto* label = bar.findChild<ElidedLabel*>(name)) {
        return label->text();
    }
    const auto* label = bar.findChild<QLabel*>(name);
    return label ? label->text() : QStringLiteral("(missing)");
}

// Whether the toggle shows the selected look: accent fill, white semibold title.
bool looksOn(const KestrinButtonStyle& button) {
    const auto* label = qobject_cast<const QLabel*>(button.label());
    const bool white = label->palette().color(QPalette::WindowText) == QColor(Qt::white);
    const bool semibold = label->font().weight() == QFont::DemiBold;
    // These checks catch a half-applied look. An unselected button with a white title would
    // otherwise just return false, which a caller expecting "off" would accept.
    EXPECT_EQ(white, button.isSelected());
    EXPECT_EQ(semibold, button.isSelected());
    return button.isSelected() && white && semibold;
}

// Records which widgets paint.
class PaintSpy : public QObject {
  public:
    // A set, so a widget that paints several times counts once.
    QSet<QObject*> painted;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted.insert(watched);
        }
        // Returning false passes the event on, so the watched widgets still paint as usual.
        return false;
    }
};

using StatusBarTest = ChromeBarFixture;

} // namespace

TEST_F(StatusBarTest, AtRestShowsTheToolInstructionReuseOnAndThePageReadouts) {
    // Two pages, so that one can get a scale while the other stays without.
    DocumentSession& session = openPages(2);
    StatusBar bar(session, *workspace);
    bar.show();
    EXPECT_EQ(bar.height(), 26);
    EXPECT_EQ(shown(bar, "statusText"), "Drag empty space to pan. Click markups to select and move.");
    EXPECT_EQ(shown(bar, "pageSize"), "8.50 \u00d7 11.00 in");
    EXPECT_EQ(shown(bar, "scale"), "No scale");
    EXPECT_EQ(shown(bar, "cursor"), "X: \u2014    Y: \u2014");
    for (const Toggle& t : toggles) {
        auto* button = buttonWithTooltip<KestrinButtonStyle>(bar, t.title);
        ASSERT_TRUE(button) << t.title;
        // The title is wrapped in a QString because comparing two char pointers would compare
        // addresses, not text.
        EXPECT_EQ(looksOn(*button), QString(t.title) == "Reuse") << t.title;
    }
    // The readouts use the fixed-pitch font. Its characters are asked for their advances:
    // fontconfig leaves some monospaced faces (Noto Sans Mono) unflagged, so fixedPitch() may
    // say no for the very font the system names as fixed.
    for (const QFont& font : {bar.findChild<QLabel*>("pageSize")->font(), bar.findChild<ElidedLabel*>("cursor")->font()}) {
        // Both sides go through QFontInfo because a QFont holds the requested family, while
        // QFontInfo gives the one actually resolved.
        EXPECT_EQ(QFontInfo(font).family(), QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family());
        const QFontMetricsF metrics(font);
        for (const QChar c : QStringLiteral("1iW.: \u2014")) {
            EXPECT_EQ(metrics.horizontalAdvance(c), metrics.horizontalAdvance(QLatin1Char('0'))) << int(c.unicode());
        }
    }

    ASSERT_TRUE(session.applyScale(quarterInch(), {0}));
    EXPECT_EQ(shown(bar, "scale"), quarterInch().label);
    // The scale was applied to page 0 alone, so the readout must follow the view to page 1 and
    // drop the label again.
    session.applyViewState(1, false, 1);
    EXPECT_EQ(shown(bar, "scale"), "No scale");
}

TEST_F(StatusBarTest, ReadoutWinsOverMessageOverInstructionAndBackWhenTheGestureEnds) {
    DocumentSession& session = openPages(1);
    StatusBar bar(session, *workspace);
    bar.show();
    const QString instruction = ostrel::instruction(ostrel::EditorTool::pointer);
    const QString message = QStringLiteral("Snapshot copied to the clipboard.");
    const QString readout = QStringLiteral("12' 6\"");
    // The steps share one bar and build on each other, so their order is part of the test.
    struct Step {
        std::function<void()> act;
        QString expected;
    };
    // Clearing the readout at step 2 uncovers the instruction, as no message exists yet. Step 3
    // sets the message, step 4 covers it, and ending the gesture at step 5 must bring back the
    // message, not the instruction.
    const Step steps[] = {
        {[] {}, instruction},
        {[&] { DocumentSessionProbe::setLiveReadout(session, readout); }, readout},
        {[&] { DocumentSessionProbe::setLiveReadout(session, QString()); }, instruction},
        {[&] { session.copySnapshot(0, ostrel::Rect2{0, 0, 100, 100}); }, message},
        {[&] { DocumentSessionProbe::setLiveReadout(session, readout); }, readout},
        {[&] { session.cancelInteraction(); }, message},
    };
    int index = 0;
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(shown(bar, "statusText"), step.expected) << "step " << index;
        EXPECT_EQ(bar.statusText(), step.expected) << "step " << index;
        ++index;
    }
}

TEST_F(StatusBarTest, AToolChangeShowsItsInstructionAtOnce) {
    DocumentSession& session = openPages(1);
    StatusBar bar(session, *workspace);
    bar.show();
    for (ostrel::EditorTool tool : {ostrel::EditorTool::rectangle, ostrel::EditorTool::length,
                                    ostrel::EditorTool::calibrate, ostrel::EditorTool::hand}) {
        workspace->setTool(tool);
        // No events are processed after setTool, so the label has to change within the call
        // itself.
        EXPECT_EQ(shown(bar, "statusText"), ostrel::instruction(tool));
    }
}

TEST_F(StatusBarTest, EachToggleFlipsItsFlagAndLooksOnExactlyWhileItIs) {
    DocumentSession& session = openPages(1);
    StatusBar bar(session, *workspace);
    bar.show();
    for (const Toggle& t : toggles) {
        auto* button = buttonWithTooltip<KestrinButtonStyle>(bar, t.title);
        ASSERT_TRUE(button) << t.title;
        // The pair of expected values comes from the starting state: false then true for "Reuse",
        // true then false for the others. The second click restores the flag, so every row and the
        // closing checks begin from the defaults.
        const bool first = ((*workspace).*t.flag)();
        for (bool expected : {!first, first}) {
            click(button);
            EXPECT_EQ(((*workspace).*t.flag)(), expected) << t.title;
            EXPECT_EQ(looksOn(*button), expected) << t.title;
        }
        // Changed elsewhere (a menu, say), the toggle follows.
        workspace->setShowGrid(!workspace->showGrid());
        EXPECT_EQ(looksOn(*buttonWithTooltip<KestrinButtonStyle>(bar, "Show Grid")), workspace->showGrid());
        // Puts the grid flag back, so the "Show Grid" row still reads its default.
        workspace->setShowGrid(!workspace->showGrid());
    }
    // Only its own flag moves.
    click(buttonWithTooltip(bar, "Snap to Content"));
    EXPECT_FALSE(workspace->snapToGrid());
    EXPECT_TRUE(workspace->snapToContent());
    EXPECT_FALSE(workspace->snapToMarkup());
    EXPECT_FALSE(workspace->showGrid());
    EXPECT_TRUE(workspace->reuseMarkup());
}

TEST_F(StatusBarTest, APointerMoveRepaintsOnlyTheCoordinates) {
    DocumentSession& session = openPages(1);
    StatusBar bar(session, *workspace);
    bar.resize(1400, 26);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    // Replaces the dashes with numbers first, so that the measured move changes digits and not the
    // length of the text.
    session.updateCursor(0, ostrel::Vec2{10, 20});
    // Delivers the paints still pending from showing the bar and from the first update, before the
    // spy starts listening.
    QCoreApplication::processEvents();

    PaintSpy spy;
    // The filter goes on the children and not on the bar, so a paint of the bar itself is not
    // recorded.
    for (QWidget* child : bar.findChildren<QWidget*>()) {
        child->installEventFilter(&spy);
    }
    const QString before = session.cursorText();
    session.updateCursor(0, ostrel::Vec2{30, 40});
    ASSERT_EQ(session.cursorText().size(), before.size()) << "the same width in the fixed-pitch font";
    ASSERT_NE(session.cursorText(), before);
    QCoreApplication::processEvents();
    auto* cursor = bar.findChild<ElidedLabel*>("cursor");
    EXPECT_EQ(cursor->text(), session.cursorText());
    EXPECT_EQ(spy.painted, QSet<QObject*>{cursor});

    // Off the page again: the dashes.
    session.updateCursor(std::nullopt, std::nullopt);
    EXPECT_EQ(shown(bar, "cursor"), "X: \u2014    Y: \u2014");
}

TEST_F(StatusBarTest, LongTextsAreCutOnOneLineAndTheScaleTakesAtMost160) {
    DocumentSession& session = openPages(1);
    ostrel::PageScale scale = metric100();
    scale.label = QStringLiteral("A calibrated scale with a rather long description of its drawing");
    ASSERT_TRUE(session.applyScale(scale, {0}));
    StatusBar bar(session, *workspace);
    bar.resize(1200, 26);
    bar.show();
    auto* scaleLabel = bar.findChild<ElidedLabel*>("scale");
    EXPECT_LE(scaleLabel->width(), 160);
    // The lower bound rules out a label that meets the limit by collapsing.
    EXPECT_GT(scaleLabel->width(), 40);
    EXPECT_TRUE(scaleLabel->shownText().endsWith(u'\u2026'));
    auto* status = bar.findChild<ElidedLabel*>("statusText");
    status->setText(QStringLiteral("A status message far longer than the room the toggles and readouts leave it"));
    // Changing the text only posts a layout request. Delivering it here makes the widths below
    // current without running the whole event loop.
    QCoreApplication::sendPostedEvents(&bar, QEvent::LayoutRequest);
    EXPECT_GT(status->width(), 40);
    EXPECT_LT(status->width(), status->sizeHint().width());
    EXPECT_TRUE(status->shownText().endsWith(u'\u2026'));
    // The status line gives way before the readouts do.
    auto* cursor = bar.findChild<ElidedLabel*>("cursor");
    EXPECT_EQ(cursor->shownText(), cursor->text());
    EXPECT_EQ(cursor->width(), cursor->sizeHint().width());
    for (QWidget* child : bar.findChildren<QWidget*>()) {
        EXPECT_LE(child->geometry().right(), bar.width()) << child->objectName().toStdString();
    }
}
