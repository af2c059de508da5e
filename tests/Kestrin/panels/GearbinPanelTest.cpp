/*
 * Exercises the list of tool presets from both sides: changes made on the workspace must appear as
 * rows, and clicks in the panel must change the workspace. Saving, deleting and restoring are also
 * checked through a newly made GearbinStore, which shows that the change was stored and not just
 * held in memory. Questions to the user are answered from a list the test fills beforehand, one
 * answer for each confirmation in order. The last tests render the list and compare pixels of the
 * colour swatches with blended colours worked out by hand.
 */
#include <gtest/gtest.h>

#include "chrome/ChromeBarFixture.h"
#include "panels/GearbinPanel.h"
#include "panels/PanelTestSupport.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QListView>
#include <QPushButton>

using namespace kestrin;
using namespace kestrin::testing;
using ostrel::Gearbin;
using ostrel::GearbinTool;
using ostrel::Markup;
using ostrel::MarkupKind;
using ostrel::RGBA;

namespace {

class GearbinPanelTest : public ChromeBarFixture {
  protected:
    // Null until show() opens a one-page document. A test that needs its own markups sets it
    // before calling show(), which then keeps it.
    DocumentSession* session = nullptr;
    std::unique_ptr<GearbinPanel> panel;

    GearbinPanel& show() {
        if (!session) {
            session = &openPages(1);
        }
        panel = std::make_unique<GearbinPanel>(*session, *workspace);
        panel->resize(320, 480);
        panel->show();
        return *panel;
    }

    QListView& list() { return *panel->presetList(); }

    // Reads the model and not the painted rows, so presets scrolled out of view are included.
    QStringList shownNames() {
        QStringList names;
        for (int row = 0; row < list().model()->rowCount(); ++row) {
            names.append(list().model()->index(row, 0).data().toString());
        }
        return names;
    }

    // A click at the right end of a row, far from its texts: the whole row is the button.
    void clickRow(int row) {
        const QRect rect = list().visualRect(list().model()->index(row, 0));
        QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, QPoint(rect.right() - 4, rect.center().y()));
    }

    // Opens the row's context menu as a right click would and chooses the entry.
    void chooseFromRowMenu(int row, const QString& text) {
        bool chosen = false;
        // The timer must be set before the event is sent: the menu runs its own event loop inside
        // sendEvent(), and the timer fires there. By the time sendEvent() returns the choice has
        // been made, which is why the lambda can capture locals by reference.
        QTimer::singleShot(0, panel.get(), [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_TRUE(menu);
            for (QAction* action : menu->actions()) {
                if (action->text() == text) {
                    chosen = true;
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                    return;
                }
            }
            // Without a matching entry the menu is closed, or its event loop would keep the test
            // waiting. `chosen` then stays false and the check at the end fails.
            menu->close();
        });
        const QPoint at = list().visualRect(list().model()->index(row, 0)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, list().viewport()->mapToGlobal(at));
        QApplication::sendEvent(list().viewport(), &event);
        EXPECT_TRUE(chosen) << text.toStdString();
    }

    // Goes through the same capture function with a fixed time, so a preset does not depend on
    // when the test runs.
    static GearbinTool preset(const QString& name, MarkupKind kind, RGBA stroke) {
        Markup m = markupOn(kind, 0);
        m.style.stroke = stroke;
        return GearbinTool::captured(m, name, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC));
    }
};

QStringList names(const Gearbin& gearbin) {
    QStringList all;
    for (const GearbinTool& tool : gearbin.tools) {
        all.append(tool.name);
    }
    return all;
}

} // namespace

TEST_F(GearbinPanelTest, RowsShowEachPresetsNameAndKindInTheWorkspacesOrder) {
    GearbinPanel& shown = show();
    EXPECT_EQ(shownNames(), names(workspace->gearbin()));
    EXPECT_EQ(shownNames().size(), 9);
    for (int row = 0; row < 9; ++row) {
        // The role after Qt::UserRole holds the kind's display name, the second text of a row.
        EXPECT_EQ(list().model()->index(row, 0).data(Qt::UserRole + 1).toString(),
                  ostrel::displayName(workspace->gearbin().tools[row].kind));
    }

    // A long name stays on one line: every row is as tall as the others.
    workspace->setGearbin(Gearbin{{preset(QString(200, QLatin1Char('W')), MarkupKind::line, RGBA::red),
                                   preset("Short", MarkupKind::area, RGBA::blue)}});
    EXPECT_EQ(shownNames(), QStringList({QString(200, QLatin1Char('W')), "Short"}));
    EXPECT_EQ(list().visualRect(list().model()->index(0, 0)).height(),
              list().visualRect(list().model()->index(1, 0)).height());
    EXPECT_TRUE(shown.restoreButton()->isEnabled());
}

TEST_F(GearbinPanelTest, SaveSelectedIsEnabledByAnySelection) {
    session = &openPages(1);
    const Markup a = listedMarkup(MarkupKind::rectangle, 0, 1);
    addAll(*session, {a});
    GearbinPanel& shown = show();
    EXPECT_FALSE(shown.saveSelectedButton()->isEnabled());
    session->setSelection({a.id});
    EXPECT_TRUE(shown.saveSelectedButton()->isEnabled());
    // A selected markup that is gone does not count.
    session->perform(ostrel::MarkupCommand::removeMarkup(a.id, a, 0));
    EXPECT_FALSE(shown.saveSelectedButton()->isEnabled());
    // Brings the markup back, so the next check depends on the empty selection alone.
    session->undo();
    session->setSelection({});
    EXPECT_FALSE(shown.saveSelectedButton()->isEnabled());
}

TEST_F(GearbinPanelTest, SaveSelectedCapturesOnlyTheLowestSelectedMarkup) {
    session = &openPages(1);
    Markup lowest = listedMarkup(MarkupKind::ellipse, 0, 3);
    lowest.style.stroke = RGBA::green;
    lowest.subject = "Lowest";
    const Markup middle = listedMarkup(MarkupKind::line, 0, 1);
    const Markup top = listedMarkup(MarkupKind::arrow, 0, 2);
    addAll(*session, {lowest, middle, top});
    GearbinPanel& shown = show();
    // The ids are given from top to bottom, the reverse of the order in which the markups were
    // added. Taking the first selected id would capture the arrow instead of the ellipse.
    session->setSelection({top.id, middle.id, lowest.id});
    const int before = int(workspace->gearbin().tools.size());

    click(shown.saveSelectedButton());

    const QList<GearbinTool> tools = workspace->gearbin().tools;
    ASSERT_EQ(tools.size(), before + 1);
    EXPECT_EQ(tools.last().kind, MarkupKind::ellipse);
    EXPECT_EQ(tools.last().style, lowest.style);
    EXPECT_EQ(tools.last().subject, "Lowest");
    EXPECT_EQ(shownNames().last(), tools.last().name);
    EXPECT_EQ(workspace->rightPanel(), ostrel::SidePanel::tools);
    // A new store reads what was saved, so this fails if the preset reached only the workspace.
    EXPECT_EQ(names(GearbinStore().load()), names(workspace->gearbin()));
}

TEST_F(GearbinPanelTest, RestoreAsksThenGivesTheNineBuiltInPresets) {
    workspace->setGearbin(Gearbin{{preset("Mine", MarkupKind::cloud, RGBA::orange)}});
    GearbinPanel& shown = show();
    EXPECT_EQ(shownNames(), QStringList({"Mine"}));

    // The first click is declined and must change nothing; the second is accepted.
    ui.confirmAnswers = {false, true};
    click(shown.restoreButton());
    EXPECT_EQ(shownNames(), QStringList({"Mine"})) << "cancelled";
    click(shown.restoreButton());

    ASSERT_EQ(ui.confirmations.size(), 2);
    EXPECT_EQ(ui.confirmations.at(0).text, AlertText::restoreDefaultTools());
    EXPECT_EQ(workspace->gearbin(), Gearbin::defaults());
    EXPECT_EQ(shownNames(), names(Gearbin::defaults()));
    EXPECT_EQ(GearbinStore().load(), Gearbin::defaults());
    EXPECT_TRUE(ui.alerts.isEmpty());
}

TEST_F(GearbinPanelTest, DeletingTheLastPresetLeavesAnEmptyListAndRestore) {
    const GearbinTool only = preset("Only", MarkupKind::count, RGBA::red);
    workspace->setGearbin(Gearbin{{only, preset("Other", MarkupKind::pen, RGBA::blue)}});
    GearbinPanel& shown = show();

    // The answers serve, in order, the declined and the accepted deletion of "Other", the deletion
    // of "Only" and the restore at the end. One confirmation more or less would shift the rest.
    ui.confirmAnswers = {false, true, true, true};
    chooseFromRowMenu(1, "Delete");
    EXPECT_EQ(shownNames(), QStringList({"Only", "Other"})) << "cancelled";
    chooseFromRowMenu(1, "Delete");
    EXPECT_EQ(shownNames(), QStringList({"Only"}));
    chooseFromRowMenu(0, "Delete");
    // Two questions about "Other" and one about "Only", hence indexes 0 and 2 below; the restore
    // has not asked yet.
    ASSERT_EQ(ui.confirmations.size(), 3);
    EXPECT_EQ(ui.confirmations.at(0).text, AlertText::deleteTool("Other"));
    EXPECT_EQ(ui.confirmations.at(2).text, AlertText::deleteTool("Only"));

    EXPECT_TRUE(workspace->gearbin().tools.isEmpty());
    EXPECT_EQ(list().model()->rowCount(), 0);
    // A list emptied on purpose must load as empty and not be mistaken for a missing one that
    // calls for the defaults.
    EXPECT_TRUE(GearbinStore().load().tools.isEmpty());
    EXPECT_TRUE(shown.restoreButton()->isEnabled());
    EXPECT_TRUE(shown.findChildren<QLabel*>().isEmpty()) << "no placeholder text";
    click(shown.restoreButton());
    EXPECT_EQ(shownNames(), names(Gearbin::defaults()));
}

TEST_F(GearbinPanelTest, ClickingAPresetClearsTheSelectionAndShowsProperties) {
    session = &openPages(1);
    const Markup a = listedMarkup(MarkupKind::rectangle, 0, 1);
    addAll(*session, {a});
    const GearbinTool chosen = preset("Blue Area", MarkupKind::area, RGBA::blue);
    workspace->setGearbin(Gearbin{{preset("Red Line", MarkupKind::line, RGBA::red), chosen}});
    // Starts on the tools panel, so that the switch to properties at the end is seen to come from
    // the click.
    workspace->setRightPanel(ostrel::SidePanel::tools);
    show();
    session->setSelection({a.id});

    clickRow(1);

    EXPECT_TRUE(session->selection().isEmpty());
    EXPECT_EQ(workspace->tool(), ostrel::EditorTool::area);
    // The preset's style becomes the style of its own kind, so markups drawn next with the area
    // tool take it.
    EXPECT_EQ(workspace->toolStyles().value(MarkupKind::area), chosen.style);
    EXPECT_EQ(workspace->rightPanel(), ostrel::SidePanel::properties);
}

TEST_F(GearbinPanelTest, TheSwatchShowsTheStrokeWithItsAlpha) {
    const RGBA translucent{0.9, 0.1, 0.1, 0.3};
    workspace->setGearbin(Gearbin{{preset("Opaque", MarkupKind::line, RGBA{0.9, 0.1, 0.1, 1}),
                                   preset("Translucent", MarkupKind::line, translucent)}});
    GearbinPanel& shown = show();
    // The grabbed image is in device pixels while swatchRect() is in logical ones, so positions
    // are multiplied by the ratio: at a ratio of 2, x = 10 is pixel 20.
    const QImage image = list().viewport()->grab().toImage();
    const qreal dpr = image.devicePixelRatio();
    const auto centre = [&](int row) {
        const QPoint p = shown.swatchRect(row).center();
        return image.pixelColor(int(p.x() * dpr), int(p.y() * dpr));
    };
    // Sampled near the corner as the plain background, so nothing else may be painted at that
    // pixel. Reading it keeps the test independent of the palette.
    const QColor background = image.pixelColor(2, 2);
    const QColor opaque = centre(0);
    EXPECT_NEAR(opaque.redF(), 0.9, 0.02);
    EXPECT_NEAR(opaque.greenF(), 0.1, 0.02);
    // On a white background the blend would be 0.27 + 0.7 = 0.97 for red and 0.03 + 0.7 = 0.73 for
    // green and blue.
    const QColor blended = centre(1);
    // The stroke at 30 % over the list's background.
    const double expected[3] = {0.9 * 0.3 + background.redF() * 0.7, 0.1 * 0.3 + background.greenF() * 0.7,
                                0.1 * 0.3 + background.blueF() * 0.7};
    const double got[3] = {blended.redF(), blended.greenF(), blended.blueF()};
    for (int channel = 0; channel < 3; ++channel) {
        // The tolerance is about five steps of an 8-bit channel, enough for rounding but far less
        // than ignoring the alpha would cause.
        EXPECT_NEAR(got[channel], expected[channel], 0.02) << "channel " << channel;
    }
    // The faint outline sits just inside the swatch's edge, darker than what it surrounds.
    const QRect swatch = shown.swatchRect(1);
    const QColor edge = image.pixelColor(int(swatch.left() * dpr), int(swatch.center().y() * dpr));
    EXPECT_LT(edge.lightnessF(), blended.lightnessF());
}

TEST_F(GearbinPanelTest, BuiltInPresetsShowTheColourTheirMarkupsShow) {
    GearbinPanel& shown = show();
    const QImage image = list().viewport()->grab().toImage();
    const qreal dpr = image.devicePixelRatio();
    const QColor background = image.pixelColor(2, 2);
    struct Case {
        const char* name;
        RGBA colour; // with the alpha it is drawn at
    };
    const Case cases[] = {
        {"Red Pen", RGBA{0.86, 0.15, 0.15, 1}},
        {"Yellow Highlight", RGBA{1, 0.92, 0.2, 0.45}}, // its fill: the stroke is clear
        {"Area", RGBA{0.13, 0.4, 0.85, 1}},
        {"Count", RGBA{0.86, 0.15, 0.15, 1}}, // its disc: the stroke is white
    };
    for (const Case& c : cases) {
        // indexOf() gives -1 for a name that is not listed, and the check below stops the test
        // before that reaches swatchRect().
        const int row = int(shownNames().indexOf(QString::fromLatin1(c.name)));
        ASSERT_GE(row, 0) << c.name;
        const QPoint p = shown.swatchRect(row).center();
        const QColor got = image.pixelColor(int(p.x() * dpr), int(p.y() * dpr));
        // Each colour is laid over the background by its alpha; at alpha 1 the background drops
        // out. On white, the highlight's blue would be 0.2 * 0.45 + 0.55 = 0.64.
        const double expected[3] = {c.colour.r * c.colour.a + background.redF() * (1 - c.colour.a),
                                    c.colour.g * c.colour.a + background.greenF() * (1 - c.colour.a),
                                    c.colour.b * c.colour.a + background.blueF() * (1 - c.colour.a)};
        EXPECT_NEAR(got.redF(), expected[0], 0.02) << c.name;
        EXPECT_NEAR(got.greenF(), expected[1], 0.02) << c.name;
        EXPECT_NEAR(got.blueF(), expected[2], 0.02) << c.name;
    }
}
