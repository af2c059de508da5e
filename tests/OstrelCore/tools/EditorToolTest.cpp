/*
 * Pins the catalogue of editor tools: its order and names, and the title, instruction, cursor,
 * shortcut, markup kind and symbol belonging to each tool. Some tests walk allCases and apply a
 * rule to each tool, so a newly added tool is checked as well; others compare chosen tools with
 * literal texts. The order of the cases matters beyond listing, because a markup kind takes its
 * symbol from the first tool that makes it.
 */
#include <gtest/gtest.h>

#include "tools/EditorTool.h"

#include <set>

using namespace ostrel;

TEST(EditorTool, CasesRunInCatalogueOrderAndRoundTripThroughTheirNames) {
    const auto tools = allCases<EditorTool>();
    // Fatal, since the fixed positions 7 and 20 are read below. Adding a tool means changing this
    // number and perhaps those positions.
    ASSERT_EQ(tools.size(), 38u);
    EXPECT_EQ(tools.front(), EditorTool::pointer);
    EXPECT_EQ(tools[7], EditorTool::pen);
    EXPECT_EQ(tools[20], EditorTool::dimension);
    EXPECT_EQ(tools.back(), EditorTool::tidefill);
    std::set<QString> names;
    for (std::size_t i = 0; i < tools.size(); ++i) {
        SCOPED_TRACE(name(tools[i]).toStdString());
        // The enum values must run from 0 without gaps, in the same order as the list, so that a
        // value equals its index.
        EXPECT_EQ(static_cast<std::size_t>(tools[i]), i);
        // fromName returns an optional, so an unknown name fails this comparison instead of
        // matching some tool.
        EXPECT_EQ(fromName<EditorTool>(name(tools[i])), tools[i]);
        names.insert(name(tools[i]));
    }
    // The set drops duplicates, so equal sizes prove that no two tools share a name.
    EXPECT_EQ(names.size(), tools.size());
    EXPECT_EQ(name(EditorTool::zoomRectangle), QStringLiteral("zoomRectangle"));
}

TEST(EditorTool, OtherTextsNameNoTool) {
    // Names match exactly: letter case counts, outer blanks are not trimmed, and a displayed title
    // such as "Pen" is not a name.
    for (const char* text : {"Pointer", "POINTER", " pointer", "pointer ", "", "zoomrectangle", "text box", "Pen"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(fromName<EditorTool>(QString::fromUtf8(text)), std::nullopt);
    }
}

TEST(EditorTool, TitleIsTheOwnTitleElseTheKindsDisplayName) {
    const std::pair<EditorTool, const char*> cases[] = {
        {EditorTool::pen, "Pen"},             // the kind's display name
        {EditorTool::textBox, "Text Box"},    // the kind's display name
        {EditorTool::length, "Length"},       // the kind's display name
        {EditorTool::typewriter, "Typewriter"}, // own, though it makes text boxes
        {EditorTool::dimension, "Dimension"}, // own, though it makes lengths
        {EditorTool::hand, "Pan"},
        {EditorTool::zoomRectangle, "Zoom Rectangle"},
        {EditorTool::perimeter, "Perimeter"},
    };
    for (const auto& [tool, expected] : cases) {
        EXPECT_EQ(title(tool), QString::fromUtf8(expected)) << name(tool).toStdString();
    }
    // Goes through the whole catalogue, so a tool added without a title of its own or from its
    // kind is caught here.
    for (const EditorTool tool : allCases<EditorTool>()) {
        EXPECT_FALSE(title(tool).isEmpty());
        EXPECT_NE(title(tool), name(tool)) << "no tool falls back to its case name";
    }
}

TEST(EditorTool, InstructionIsTheOwnTextElseDragToPlaceTheTitle) {
    // The default text is built from the title, so pen gives "Drag to place " + "Pen" + ".".
    // Changing a title therefore changes the instruction of any tool without its own text.
    const std::pair<EditorTool, const char*> cases[] = {
        {EditorTool::dimension, "Drag to place Dimension."},
        {EditorTool::textBox, "Drag to place Text Box."},
        {EditorTool::pen, "Drag to place Pen."},
        {EditorTool::count, "Drag to place Count."},
        {EditorTool::radius, "Drag to place Radius."},
        {EditorTool::typewriter, "Drag to place typewriter text."},
        {EditorTool::pointer, "Drag empty space to pan. Click markups to select and move."},
        {EditorTool::polyline, "Click to add points. Return or Escape finishes."},
        {EditorTool::area, "Click to add points. Return or Escape finishes."},
        {EditorTool::cloud, "Drag a rectangle, or click vertices for a polygon cloud. Enter or C closes."},
        {EditorTool::tidefill, "Tidefill is not available in this build."},
    };
    for (const auto& [tool, expected] : cases) {
        EXPECT_EQ(instruction(tool), QString::fromUtf8(expected)) << name(tool).toStdString();
    }
}

TEST(EditorTool, CursorGroups) {
    for (const EditorTool tool : allCases<EditorTool>()) {
        // Crosshair is the expected default, so a new tool that needs another cursor has to be
        // added to the switch below.
        ToolCursor expected = ToolCursor::crosshair;
        switch (tool) {
        case EditorTool::pointer:
        case EditorTool::hand:
            expected = ToolCursor::openHand;
            break;
        case EditorTool::select:
        case EditorTool::lasso:
            expected = ToolCursor::arrow;
            break;
        case EditorTool::selectText:
            expected = ToolCursor::iBeam;
            break;
        default:
            break;
        }
        EXPECT_EQ(cursor(tool), expected) << name(tool).toStdString();
    }
}

TEST(EditorTool, ShortcutsAndKindsOfToolsThatShareOrLackThem) {
    for (const EditorTool tool : {EditorTool::select, EditorTool::hand, EditorTool::zoomRectangle,
                                  EditorTool::calibrate, EditorTool::cutout, EditorTool::dimension}) {
        EXPECT_EQ(shortcut(tool), std::nullopt) << name(tool).toStdString();
    }
    EXPECT_EQ(shortcut(EditorTool::pointer), QStringLiteral("V"));
    EXPECT_EQ(shortcut(EditorTool::length), QStringLiteral("M"));
    EXPECT_EQ(shortcut(EditorTool::tidefill), QStringLiteral("J"));

    // Several tools can make one kind of markup. Each set must be complete, since a tool that is
    // missing or extra fails the comparison.
    const std::pair<MarkupKind, std::set<EditorTool>> sharing[] = {
        {MarkupKind::textBox, {EditorTool::typewriter, EditorTool::note, EditorTool::textBox, EditorTool::stamp}},
        {MarkupKind::length, {EditorTool::dimension, EditorTool::length, EditorTool::diameter, EditorTool::radius}},
        {MarkupKind::polylength, {EditorTool::polylength, EditorTool::perimeter}},
        {MarkupKind::area, {EditorTool::area, EditorTool::volume}},
        {MarkupKind::polyline, {EditorTool::polyline, EditorTool::angle}},
    };
    for (const auto& [kind, tools] : sharing) {
        std::set<EditorTool> making;
        for (const EditorTool tool : allCases<EditorTool>()) {
            // A tool that makes no markup returns an empty optional, which never equals a kind, so
            // such tools drop out here.
            if (markupKind(tool) == kind) {
                making.insert(tool);
            }
        }
        EXPECT_EQ(making, tools) << name(kind).toStdString();
    }
    // These tools make no markup of their own, so asking for their kind must give nothing rather
    // than some default.
    for (const EditorTool tool : {EditorTool::pointer, EditorTool::eraser, EditorTool::image, EditorTool::snapshot,
                                  EditorTool::calibrate, EditorTool::cutout, EditorTool::tidefill}) {
        EXPECT_EQ(markupKind(tool), std::nullopt) << name(tool).toStdString();
    }
}

TEST(EditorTool, SymbolNameOfEveryKindIsThatOfTheFirstToolMakingIt) {
    // Where tools share a kind, catalogue order decides: area is made by both the area and volume
    // tools but has a single symbol. Reordering the tools can thus change the symbol of a kind.
    const std::pair<MarkupKind, const char*> cases[] = {
        {MarkupKind::pen, "pencil.tip"},
        {MarkupKind::highlight, "highlighter"},
        {MarkupKind::textBox, "textformat"}, // typewriter comes before textBox
        {MarkupKind::callout, "text.bubble"},
        {MarkupKind::cloud, "cloud"},
        {MarkupKind::cumulus, "cloud.fill"},
        {MarkupKind::rectangle, "rectangle"},
        {MarkupKind::ellipse, "circle"},
        {MarkupKind::line, "line.diagonal"},
        {MarkupKind::arrow, "arrow.up.right"},
        {MarkupKind::polyline, "point.topleft.down.to.point.bottomright.curvepath"},
        {MarkupKind::polygon, "pentagon"},
        {MarkupKind::length, "arrow.left.and.right"}, // dimension comes before length
        {MarkupKind::polylength, "point.3.connected.trianglepath.dotted"},
        {MarkupKind::area, "square.on.square.dashed"},
        {MarkupKind::count, "number.circle"},
    };
    // The table must have as many rows as there are kinds, so a newly added kind fails here until
    // its symbol is listed.
    ASSERT_EQ(std::size(cases), allCases<MarkupKind>().size());
    for (const auto& [kind, expected] : cases) {
        EXPECT_EQ(symbolName(kind), QString::fromUtf8(expected)) << name(kind).toStdString();
    }
    // Asking by tool differs from asking by kind: the textBox tool has its own symbol, while the
    // textBox kind shows "textformat" from typewriter.
    EXPECT_EQ(symbol(EditorTool::textBox), QStringLiteral("character.textbox"));
}
