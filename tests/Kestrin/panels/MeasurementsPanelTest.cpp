/*
 * Checks the measurements panel against a shared workspace and a two-page session: its tool
 * buttons, the line with the selected markup's measurement, the scale menu, the page size and the
 * wrapping tool grid. Tools are chosen by clicks on the panel or directly in the workspace, and
 * both must show in the buttons. Selection, scale and page changes go through the session, and the
 * panel's labels are read afterwards. The helpers look into the panel, so show() has to run before
 * them.
 */
#include <gtest/gtest.h>

#include "chrome/ChromeBarFixture.h"
#include "panels/AdaptiveGridLayout.h"
#include "panels/MeasurementsPanel.h"
#include "panels/PanelTestSupport.h"
#include "panels/ScaleMenu.h"
#include "widgets/ElidedLabel.h"
#include "widgets/ToolButton.h"


#include <map>

using namespace kestrin;
using namespace kestrin::testing;
using ostrel::EditorTool;
using ostrel::Markup;
using ostrel::MarkupKind;

namespace {

class MeasurementsPanelTest : public ChromeBarFixture {
  protected:
    // Points at the session that openPages() returns by reference; this fixture does not own it.
    DocumentSession* session = nullptr;
    std::unique_ptr<MeasurementsPanel> panel;

    void SetUp() override {
        // The base set-up has to run first, because openPages() belongs to the base fixture.
        ChromeBarFixture::SetUp();
        session = &openPages(2);
    }

    // Each call builds a new panel and destroys the last one, so buttons and labels taken from an
    // earlier panel must not be used afterwards.
    MeasurementsPanel& show(int width = 320) {
        panel = std::make_unique<MeasurementsPanel>(*session, *workspace);
        panel->resize(width, 700);
        panel->show();
        return *panel;
    }

    // Returns null for a tool without a button on this panel, such as the pointer.
    ToolButton* button(EditorTool tool) {
        for (ToolButton* b : panel->toolButtons()) {
            if (b->tool() == tool) {
                return b;
            }
        }
        return nullptr;
    }

    QList<EditorTool> selectedButtons() {
        QList<EditorTool> selected;
        for (ToolButton* b : panel->toolButtons()) {
            if (b->isSelected()) {
                selected.append(b->tool());
            }
        }
        return selected;
    }

    // The measurement line as shown; absent while hidden.
    std::optional<QString> measurementLine() {
        ElidedLabel* label = panel->measurementLabel();
        // A hidden label gives no value, so a test can tell it from a visible label with empty
        // text. A child counts as visible only while the panel itself is shown.
        return label->isVisible() ? std::optional<QString>(label->text()) : std::nullopt;
    }
};

} // namespace

TEST_F(MeasurementsPanelTest, ToolButtonsShowAndSelectTheCurrentTool) {
    // Puts this panel on the right edge first, so that a later switch to the properties panel can
    // be seen.
    workspace->setRightPanel(ostrel::SidePanel::measurements);
    MeasurementsPanel& shown = show();
    QList<EditorTool> tools;
    for (ToolButton* b : shown.toolButtons()) {
        tools.append(b->tool());
    }
    EXPECT_EQ(tools, MeasurementsPanel::defaultTools());
    EXPECT_EQ(tools.size(), 12);
    EXPECT_EQ(workspace->tool(), EditorTool::pointer);
    EXPECT_TRUE(selectedButtons().isEmpty());

    // Calibrating makes no markup: this panel stays on the right edge.
    click(button(EditorTool::calibrate));
    EXPECT_EQ(workspace->tool(), EditorTool::calibrate);
    EXPECT_EQ(selectedButtons(), QList<EditorTool>({EditorTool::calibrate}));
    EXPECT_EQ(workspace->rightPanel(), ostrel::SidePanel::measurements);

    click(button(EditorTool::length));
    EXPECT_EQ(workspace->tool(), EditorTool::length);
    EXPECT_EQ(selectedButtons(), QList<EditorTool>({EditorTool::length}));
    // Length makes a markup, so choosing it brings up the properties panel, while calibrating
    // above left the edge alone.
    EXPECT_EQ(workspace->rightPanel(), ostrel::SidePanel::properties);

    // A tool chosen elsewhere shows here too.
    workspace->selectTool(EditorTool::pointer);
    EXPECT_TRUE(selectedButtons().isEmpty());
}

TEST_F(MeasurementsPanelTest, TheLineShowsTheMeasurementOfTheLowestSelectedMarkup) {
    const Markup area = listedMarkup(MarkupKind::area, 0, 1);
    const Markup rectangle = listedMarkup(MarkupKind::rectangle, 0, 2);
    const Markup length = listedMarkup(MarkupKind::length, 0, 3);
    addAll(*session, {area, rectangle, length});
    ASSERT_TRUE(session->applyScale(quarterInch(), {0}));
    const QString lengthText = session->markup(length.id)->measurement->display;
    const QString areaText = session->markup(area.id)->measurement->display;
    // If both texts were equal, the checks below could not tell which markup the line belongs to.
    ASSERT_NE(lengthText, areaText);
    MeasurementsPanel& shown = show();
    EXPECT_EQ(measurementLine(), std::nullopt);

    session->setSelection({length.id});
    EXPECT_EQ(measurementLine(), lengthText);
    EXPECT_EQ(shown.measurementLabel()->font().weight(), QFont::DemiBold);

    session->setSelection({rectangle.id});
    EXPECT_EQ(measurementLine(), std::nullopt);

    // The selection is a set without order, so the stacking decides. The area was added first and
    // lies lowest, although the length is named first here.
    session->setSelection({length.id, area.id});
    EXPECT_EQ(measurementLine(), areaText);
    // With the rectangle lowest, its missing measurement decides.
    session->setSelection({length.id, rectangle.id});
    EXPECT_EQ(measurementLine(), std::nullopt);

    // A new scale remeasures the selected markup in place.
    session->setSelection({length.id});
    // The selection stays the same, so the line has to react to the changed markup itself.
    ASSERT_TRUE(session->applyScale(metric100(), {0}));
    EXPECT_EQ(measurementLine(), session->markup(length.id)->measurement->display);
    EXPECT_NE(measurementLine(), lengthText);
}

TEST_F(MeasurementsPanelTest, ScaleMenuAndPageSizeFollowTheCurrentPage) {
    MeasurementsPanel& shown = show();
    EXPECT_EQ(shown.pageSizeLabel()->text(), "Page size 8.50 × 11.00 in");
    EXPECT_EQ(shown.scaleMenu()->text(), "No scale");
    EXPECT_EQ(shown.scaleMenu()->geometry().topLeft(), QPoint(10, 10));

    // The scale goes to page index 1 while index 0 is shown, so the menu changes only once the
    // view moves there.
    ASSERT_TRUE(session->applyScale(metric100(), {1}));
    session->applyViewState(1, false, 1);
    EXPECT_EQ(shown.scaleMenu()->text(), "1:100");
    EXPECT_EQ(shown.pageSizeLabel()->text(), "Page size 8.50 × 11.00 in");

    // The session has two pages, so index 7 has no page and the size turns into a dash.
    session->applyViewState(1, false, 7);
    EXPECT_EQ(shown.pageSizeLabel()->text(), "Page size —");
}

TEST_F(MeasurementsPanelTest, TheToolGridWrapsWithTheWidthAndKeepsCellsAtLeast36Wide) {
    // Panel width, and the columns its inner width (10 of padding each side) has room for.
    const std::map<int, int> columnsByWidth = {{320, 7}, {240, 5}, {130, 2}, {60, 1}};
    // Cells of at least 36 with gaps of 4 give the column counts: at width 320 the inner width is
    // 300, and (300 + 4) / 40 rounds down to 7. At width 60 it is 44 / 40, so 1.
    for (const auto& [width, columns] : columnsByWidth) {
        show(width);
        // Buttons with the same top edge form a row. The map sorts its keys, so the rows come out
        // from top to bottom.
        QMap<int, QList<QRect>> rows;
        for (ToolButton* b : panel->toolButtons()) {
            ASSERT_TRUE(b->isVisible());
            rows[b->geometry().top()].append(b->geometry());
        }
        // Twelve buttons divided by the columns, rounded up: 7 columns need 18 / 7 = 2 rows, 5
        // columns need 16 / 5 = 3.
        EXPECT_EQ(rows.size(), (12 + columns - 1) / columns) << width;
        for (const QList<QRect>& row : std::as_const(rows)) {
            EXPECT_LE(row.size(), columns) << width;
            for (qsizetype i = 1; i < row.size(); ++i) {
                // A cell and its gap: no narrower than 36 + 4.
                EXPECT_GE(row[i].center().x() - row[i - 1].center().x(), 40) << width;
            }
        }
        // Rows sit 4 apart and start at the top left of the panel, under the scale menu.
        const QList<int> tops = rows.keys();
        for (qsizetype i = 1; i < tops.size(); ++i) {
            // A row is 24 high, and the gap of 4 follows it.
            EXPECT_EQ(tops[i] - tops[i - 1], 24 + 4) << width;
        }
        EXPECT_EQ(panel->toolGrid()->parentWidget()->geometry().left(), 10) << width;
    }
}
