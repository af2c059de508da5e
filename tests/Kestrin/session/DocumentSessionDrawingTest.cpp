/*
 * Plays pointer gestures into a DocumentSession and checks what each drawing tool leaves behind. A
 * test passes a tool context and a list of events to play(), then reads the session: its markups,
 * selection, undo name, prompts, requests and hints. Many tests start from a new Fixture, whose
 * one existing rectangle makes a new markup the second and gives the undo stack a known top.
 * Others use a real map sheet for text lines, or a blank page for a full save and reload.
 * Annotations that the session did not make are recorded at the start, so that holdsInvariants can
 * compare them afterwards.
 */
#include <gtest/gtest.h>

#include "TestData.h"
#include "annotations/MarkupDrawing.h"
#include "session/DocumentSession.h"
#include "session/PointerScript.h"
#include "session/SessionInvariants.h"
#include "session/SessionTestSupport.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

using namespace kestrin;
using namespace kestrin::testing;
using ostrel::EditorTool;
using ostrel::Markup;
using ostrel::MarkupGeometry;
using ostrel::MarkupKind;
using ostrel::Rect2;
using ostrel::Vec2;

namespace {

// Two letter pages, a foreign link on page 1 and one rectangle already drawn on page 0.
struct Fixture {
    // The pages are objects 3 and 4, so the first extra object, the link, is number 5, as the
    // second page's list says.
    std::unique_ptr<DocumentSession> session = sessionOf(pagesWithAnnotations(
        2, {{}, "[5 0 R]"}, {"<< /Type /Annot /Subtype /Link /Rect [10 10 50 50] /Border [0 0 0] >>"}));
    // Taken before anything is drawn, as the reference for the later invariant checks. It reads
    // the session, so it must be declared after it.
    ForeignAnnotations foreign = foreignAnnotations(*session);
    FakeView view;

    Fixture() {
        Markup existing = markupOn(MarkupKind::rectangle, 0, 1);
        // Covers x 400 to 460 and y 600 to 640. The eraser test aims at its left edge, and most
        // gestures elsewhere stay clear of it.
        existing.geometry = MarkupGeometry::Rectangle{{400, 600, 60, 40}};
        // Leaves "Add Rectangle" as the latest undo step, which the test of too small input looks
        // for.
        session->perform(ostrel::MarkupCommand::addMarkup(existing));
        session->attachPDFView(&view);
    }
    // Refers into the session's own list, so a test that goes on to change the markups should take
    // a copy.
    const Markup& last() const { return session->state().markups.back(); }
    qsizetype count() const { return session->state().markups.size(); }
};

// The prompt that should be open once the markup is made.
enum class Prompt { none, text, depth };

} // namespace

TEST(DocumentSessionDrawing, EveryCreatingToolCommitsOneNamedSelectedMarkupThatUndoesExactly) {
    struct Case {
        EditorTool tool;
        std::vector<PointerEvent> events;
        MarkupKind kind;
        // The undo name, which need not equal the subject: the perimeter tool's step is
        // "Polylength" while its markup is a "Perimeter".
        const char* step;
        const char* subject;
        Prompt prompt;
        const char* promptText = "";
    };
    // Some tools are listed twice because they accept two gestures. Cloud and cumulus take a
    // dragged rectangle or a clicked outline, and cumulus then needs one more click to place its
    // text. Outlines end in different ways: by a press with click count 2, by finish(), by a press
    // near the first point as (11, 11) is to (10, 10), or, for the angle, by the third point.
    const std::vector<Case> cases = {
        {EditorTool::pen,
         {down({10, 10}), drag({20, 25}), drag({35, 22}), up({35, 22})},
         MarkupKind::pen,
         "Pen",
         "Pen",
         Prompt::none},
        {EditorTool::highlight, dragged({72, 700}, {272, 712}), MarkupKind::highlight, "Highlight",
         "Highlight", Prompt::none},
        {EditorTool::typewriter, dragged({100, 100}, {300, 160}), MarkupKind::textBox, "Typewriter", "Text",
         Prompt::text, "Text"},
        {EditorTool::textBox, dragged({100, 100}, {300, 160}), MarkupKind::textBox, "Text Box", "Text Box",
         Prompt::text, "Text"},
        {EditorTool::note,
         {down({50, 50}), up({50, 50})},
         MarkupKind::textBox,
         "Note",
         "Note",
         Prompt::text,
         "Note"},
        {EditorTool::stamp,
         {down({50, 50}), up({50, 50})},
         MarkupKind::textBox,
         "Stamp",
         "Stamp",
         Prompt::none},
        {EditorTool::callout, dragged({50, 50}, {150, 120}), MarkupKind::callout, "Callout", "Callout",
         Prompt::text, "Callout"},
        {EditorTool::cloud, dragged({100, 100}, {200, 180}), MarkupKind::cloud, "Cloud", "Cloud",
         Prompt::none},
        {EditorTool::cloud,
         {down({100, 100}), up({100, 100}), down({200, 100}), up({200, 100}), down({150, 200}),
          up({150, 200}), down({150, 200}, 0, 2), up({150, 200})},
         MarkupKind::cloud,
         "Cloud",
         "Cloud",
         Prompt::none},
        {EditorTool::cumulus,
         {down({100, 100}), drag({200, 180}), up({200, 180}), down({250, 250}), up({250, 250})},
         MarkupKind::cumulus,
         "Cumulus",
         "Cumulus",
         Prompt::text,
         "Cumulus"},
        {EditorTool::cumulus,
         {down({100, 100}), up({100, 100}), down({200, 100}), up({200, 100}), down({150, 200}),
          up({150, 200}), finish(), down({250, 250}), up({250, 250})},
         MarkupKind::cumulus,
         "Cumulus",
         "Cumulus",
         Prompt::text,
         "Cumulus"},
        {EditorTool::rectangle, dragged({10, 10}, {60, 40}), MarkupKind::rectangle, "Rectangle", "Rectangle",
         Prompt::none},
        {EditorTool::ellipse, dragged({10, 10}, {60, 40}), MarkupKind::ellipse, "Ellipse", "Ellipse",
         Prompt::none},
        {EditorTool::line, dragged({10, 10}, {60, 40}), MarkupKind::line, "Line", "Line", Prompt::none},
        {EditorTool::arrow, dragged({10, 10}, {60, 40}), MarkupKind::arrow, "Arrow", "Arrow", Prompt::none},
        {EditorTool::dimension, dragged({10, 10}, {60, 40}), MarkupKind::length, "Dimension", "Dimension",
         Prompt::none},
        {EditorTool::length, dragged({10, 10}, {60, 40}), MarkupKind::length, "Length", "Length",
         Prompt::none},
        {EditorTool::diameter, dragged({10, 10}, {60, 40}), MarkupKind::length, "Diameter", "Diameter",
         Prompt::none},
        {EditorTool::radius, dragged({10, 10}, {60, 40}), MarkupKind::length, "Radius", "Radius",
         Prompt::none},
        {EditorTool::polyline,
         {down({10, 10}), up({10, 10}), down({60, 10}), up({60, 10}), down({60, 10}, 0, 2)},
         MarkupKind::polyline,
         "Polyline",
         "Polyline",
         Prompt::none},
        {EditorTool::polygon,
         {down({10, 10}), down({60, 10}), down({60, 60}), down({11, 11})}, // the closing click
         MarkupKind::polygon,
         "Polygon",
         "Polygon",
         Prompt::none},
        {EditorTool::polylength,
         {down({10, 10}), down({60, 10}), finish()},
         MarkupKind::polylength,
         "Polylength",
         "Polylength",
         Prompt::none},
        {EditorTool::perimeter,
         {down({10, 10}), down({60, 10}), down({60, 60}), down({10, 60}), finish()},
         MarkupKind::polylength,
         "Polylength",
         "Perimeter",
         Prompt::none},
        {EditorTool::area,
         {down({10, 10}), down({60, 10}), down({60, 60}), finish()},
         MarkupKind::area,
         "Area",
         "Area",
         Prompt::none},
        {EditorTool::volume, dragged({10, 10}, {60, 40}), MarkupKind::area, "Volume", "Volume",
         Prompt::depth},
        {EditorTool::angle,
         {down({0, 0}), down({10, 0}), down({10, 10})},
         MarkupKind::polyline,
         "Angle",
         "Angle",
         Prompt::none},
        {EditorTool::count,
         {down({30, 30}), up({30, 30})},
         MarkupKind::count,
         "Count",
         "Count",
         Prompt::none},
    };
    for (const Case& c : cases) {
        // Without reuse the session asks to go back to the pointer after one markup; with it, no
        // request may appear, so that the tool stays active.
        for (const bool reuse : {false, true}) {
            SCOPED_TRACE(ostrel::name(c.tool).toStdString() + (reuse ? " reused" : ""));
            // A new session for each run keeps the count, the undo name and the state before
            // drawing independent of earlier rows.
            Fixture f;
            const ostrel::DocumentMarkupState before = f.session->state();
            play(*f.session, contextFor(c.tool, reuse), c.events);

            ASSERT_EQ(f.count(), before.markups.size() + 1);
            // A reference into the session's list, so it must not be used after the undo below
            // takes the markup out.
            const Markup& made = f.last();
            EXPECT_EQ(made.kind, c.kind);
            EXPECT_EQ(made.subject, QString::fromUtf8(c.subject));
            EXPECT_EQ(made.author, QStringLiteral("Tester"));
            EXPECT_EQ(f.session->undoActionName(), QString::fromUtf8(c.step));
            EXPECT_EQ(f.session->selection(), QSet<QUuid>{made.id});
            // A gesture left open here would swallow the next press as its continuation.
            EXPECT_TRUE(f.session->interaction().isNone());
            EXPECT_EQ(f.session->toolRequest(),
                      reuse ? std::nullopt : std::optional<EditorTool>(EditorTool::pointer));
            if (c.prompt == Prompt::text) {
                ASSERT_TRUE(f.session->textPrompt());
                EXPECT_EQ(f.session->textPrompt()->markupID, made.id);
                EXPECT_EQ(f.session->textPrompt()->text, QString::fromUtf8(c.promptText));
            } else {
                EXPECT_FALSE(f.session->textPrompt());
            }
            // Comparing both sides as booleans also fails a depth prompt that opens for a tool
            // which should not have one.
            EXPECT_EQ(f.session->depthPrompt().has_value(), c.prompt == Prompt::depth);
            if (c.prompt == Prompt::depth) {
                EXPECT_EQ(f.session->depthPrompt()->markupID, made.id);
            }
            EXPECT_FALSE(f.session->calibrationPrompt());
            EXPECT_TRUE(holdsInvariants(*f.session, f.foreign));

            f.session->undo();
            // The whole state is compared after a single undo, so a tool that committed in two
            // steps, or touched another markup, would fail here.
            EXPECT_EQ(f.session->state(), before);
            EXPECT_TRUE(holdsInvariants(*f.session, f.foreign));
        }
    }
}

TEST(DocumentSessionDrawing, ToolsThatMakeNoMarkupAskTheViewOrPromptInstead) {
    Fixture f;
    // The drag runs down and to the left; the rectangle must still come out with its lower left
    // corner and positive sizes: x from 40 to 100 and y from 200 to 300.
    play(*f.session, contextFor(EditorTool::zoomRectangle), dragged({100, 300}, {40, 200}));
    EXPECT_EQ(f.session->takePendingCommands(),
              (QList<ostrel::ViewCommand>{ostrel::ViewCommand::ZoomTo{0, Rect2{40, 200, 60, 100}}}));
    play(*f.session, contextFor(EditorTool::zoomRectangle), dragged({100, 300}, {102, 400}));
    EXPECT_TRUE(f.session->takePendingCommands().isEmpty()) << "2 points wide is too narrow";

    // Emptied first, so that an image found afterwards can only come from this snapshot.
    QGuiApplication::clipboard()->clear();
    play(*f.session, contextFor(EditorTool::snapshot), dragged({0, 0}, {100, 50}));
    EXPECT_FALSE(QGuiApplication::clipboard()->image().isNull());
    EXPECT_EQ(f.session->statusHint(), QStringLiteral("Snapshot copied to the clipboard."));

    // The least distance lies above 0.9 and at or below 1: the first drag opens no prompt, the
    // second, exactly 1 long, does.
    play(*f.session, contextFor(EditorTool::calibrate), dragged({10, 10}, {10.9, 10}));
    EXPECT_FALSE(f.session->calibrationPrompt()) << "0.9 points";
    play(*f.session, contextFor(EditorTool::calibrate), dragged({10, 10}, {11, 10}, 1));
    ASSERT_TRUE(f.session->calibrationPrompt());
    // The second drag was made on page index 1, which the prompt must carry along with the
    // distance.
    EXPECT_EQ(f.session->calibrationPrompt()->pageIndex, 1);
    EXPECT_EQ(f.session->calibrationPrompt()->pdfDistance, 1.0);

    play(*f.session, contextFor(EditorTool::zoom), {down({30, 40}, 1), up({30, 40}, 1)});
    // Shift turns zooming in into zooming out, which carries no point. Both commands wait in order
    // until they are taken together, and taking them empties the list, as the narrow zoom
    // rectangle above relies on.
    play(*f.session, contextFor(EditorTool::zoom), {shifted(down({30, 40}, 1)), up({30, 40}, 1)});
    EXPECT_EQ(f.session->takePendingCommands(),
              (QList<ostrel::ViewCommand>{ostrel::ViewCommand::ZoomInAt{1, Vec2{30, 40}},
                                          ostrel::ViewCommand::ZoomOut{}}));

    // A click with one of these tools draws nothing and answers with the tool's own instruction as
    // a hint.
    for (const EditorTool tool : {EditorTool::image, EditorTool::cutout, EditorTool::tidefill}) {
        play(*f.session, contextFor(tool), {down({30, 40}), up({30, 40})});
        EXPECT_EQ(f.session->statusHint(), ostrel::instruction(tool));
    }
    // The one markup is the fixture's rectangle.
    EXPECT_EQ(f.count(), 1) << "nothing was drawn";
    EXPECT_TRUE(holdsInvariants(*f.session, f.foreign));
}

TEST(DocumentSessionDrawing, TextBoxesCalloutsAndSticksTakeTheirSizesFromTheClick) {
    struct Case {
        const char* what;
        EditorTool tool;
        std::vector<PointerEvent> events;
        MarkupGeometry geometry;
    };
    // A click at (100, 200) gives the default 180 x 48 box from y 172 to 220, so its top lies 20
    // above the click. A 30 x 10 drag is too low and gets that same box, while 24 x 16 is kept as
    // drawn. A callout points at the press. Its 160 x 64 box starts at the release after a drag of
    // 8, but after one of 5 it moves a further 36 both ways: (103, 104) becomes (139, 140).
    const Case cases[] = {
        {"a click",
         EditorTool::textBox,
         {down({100, 200}), up({100, 200})},
         MarkupGeometry::Text{{100, 172, 180, 48}, QStringLiteral("Text"), std::nullopt}},
        {"a 30 x 10 drag", EditorTool::typewriter, dragged({100, 200}, {130, 210}),
         MarkupGeometry::Text{{100, 172, 180, 48}, QStringLiteral("Text"), std::nullopt}},
        {"a 24 x 16 drag", EditorTool::textBox, dragged({100, 200}, {76, 184}),
         MarkupGeometry::Text{{76, 184, 24, 16}, QStringLiteral("Text"), std::nullopt}},
        {"a callout drag of 5", EditorTool::callout, dragged({100, 100}, {103, 104}),
         MarkupGeometry::Text{{139, 140, 160, 64}, QStringLiteral("Callout"), Vec2{100, 100}}},
        {"a callout drag of 8", EditorTool::callout, dragged({100, 100}, {100, 108}),
         MarkupGeometry::Text{{100, 108, 160, 64}, QStringLiteral("Callout"), Vec2{100, 100}}},
        {"a note",
         EditorTool::note,
         {down({100, 200}), up({100, 200})},
         // "Note" in Helvetica 14 is 29.6 wide, and the text sits 6 in from either side.
         MarkupGeometry::Text{{100, 200, 42, 36}, QStringLiteral("Note"), std::nullopt}},
        {"a stamp",
         EditorTool::stamp,
         {down({100, 200}), up({100, 200})},
         MarkupGeometry::Text{{100, 200, 120, 40}, QStringLiteral("APPROVED"), std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        play(*f.session, contextFor(c.tool), c.events);
        ASSERT_EQ(f.count(), 2);
        EXPECT_EQ(f.last().geometry, c.geometry);
    }
}

TEST(DocumentSessionDrawing, ANotesBoxShowsItsWordWholeAtAnyTextSize) {
    // The dark pixels of the markup's text, drawn with its box's top left corner at one place.
    const auto textInk = [](const Markup& m) {
        // Only text geometry has this box, so the lambda must be given a text markup.
        const Rect2 box = m.geometry.as<MarkupGeometry::Text>()->rect;
        QImage image(700, 500, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        // PDF y runs upward and image y downward, hence the negative scale. The shift cancels the
        // box's position: its left edge lands at 2x + 20 - 2x = 20 and its top at 20 as well, so
        // boxes of different sizes can be compared pixel by pixel.
        painter.translate(20 - 2 * box.x, 20 + 2 * box.maxY());
        painter.scale(2, -2);
        MarkupDrawing::draw(m, std::nullopt, painter);
        painter.end();
        int ink = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // The limit of 60 leaves out the white ground and the pale pixels that smoothing
                // puts along the edges of letters.
                ink += qGray(image.pixel(x, y)) < 60 ? 1 : 0;
            }
        }
        return ink;
    };
    // From a size where the minimum box decides to one where the word does. By the width of 29.6
    // at 14, the word needs about 17 + 12 = 29 at size 8, less than 36, but about 76 + 12 = 88 at
    // size 36.
    for (const double size : {8.0, 14.0, 24.0, 36.0}) {
        SCOPED_TRACE(size);
        Fixture f;
        ostrel::ToolContext context = contextFor(EditorTool::note);
        context.style.fontSize = size;
        play(*f.session, context, {down({100, 200}), up({100, 200})});
        // Copied, because the markup is drawn and enlarged independently of the session.
        const Markup note = f.last();
        const auto* text = note.geometry.as<MarkupGeometry::Text>();
        ASSERT_TRUE(text);
        EXPECT_EQ(text->text, "Note");
        EXPECT_EQ(text->rect.minX(), 100);
        EXPECT_EQ(text->rect.minY(), 200);
        EXPECT_GE(text->rect.width, 36);
        EXPECT_GE(text->rect.height, 36);
        // The same note in a far larger box, its top left corner kept, shows no more of its text.
        Markup roomy = note;
        // Lowering y by 100 and adding 100 to the height leaves the top where it was: a box from
        // 200 to 236 becomes one from 100 to 236. The text therefore starts at the same place in
        // both pictures.
        roomy.geometry = MarkupGeometry::Text{
            {text->rect.x, text->rect.y - 100, text->rect.width + 200, text->rect.height + 100}, text->text,
            std::nullopt};
        const int ink = textInk(note);
        // Two pictures without any text would also be equal, so there must be some ink before the
        // comparison means anything.
        EXPECT_GT(ink, 0);
        EXPECT_EQ(ink, textInk(roomy));
    }
}

TEST(DocumentSessionDrawing, InputBelowTheMinimumBuildsNothingAndKeepsTheSelection) {
    struct Case {
        const char* what;
        EditorTool tool;
        std::vector<PointerEvent> events;
    };
    // Each row falls just short in its own way. The 20 x 6 rectangles are wide enough and fail by
    // their height alone; the pen moves only 0.2; the outlines have too few points, as a cloud
    // needs more than two.
    const Case cases[] = {
        {"a rectangle click", EditorTool::rectangle, dragged({10, 10}, {10.5, 10.5})},
        {"a line of 0.9", EditorTool::line, dragged({10, 10}, {10.9, 10})},
        {"a highlight of 1 x 1", EditorTool::highlight, dragged({10, 10}, {11, 11})},
        {"a cloud rectangle of 20 x 6", EditorTool::cloud, {down({10, 10}), drag({30, 16}), up({30, 16})}},
        {"a cumulus rectangle of 20 x 6",
         EditorTool::cumulus,
         {down({10, 10}), drag({30, 16}), up({30, 16})}},
        {"a pen dot", EditorTool::pen, {down({10, 10}), drag({10.2, 10}), up({10.2, 10})}},
        {"a one-point polyline", EditorTool::polyline, {down({10, 10}), finish()}},
        {"a two-point cloud outline",
         EditorTool::cloud,
         {down({10, 10}), up({10, 10}), down({60, 10}), finish()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        const QSet<QUuid> selected{f.last().id};
        // Selects the fixture's rectangle, so that there is something for the press to clear.
        f.session->setSelection(selected);
        const ostrel::DocumentMarkupState before = f.session->state();
        // Kept to show that a refused gesture leaves no message behind, such as one asking for the
        // cumulus text's place.
        const QString hint = f.session->statusHint();
        play(*f.session, contextFor(c.tool), c.events);
        EXPECT_EQ(f.session->state(), before);
        EXPECT_EQ(f.session->undoActionName(), QStringLiteral("Add Rectangle")) << "no step of its own";
        EXPECT_FALSE(f.session->textPrompt());
        // Asking for the pointer belongs to a finished markup, so a failed attempt leaves the tool
        // as it is.
        EXPECT_FALSE(f.session->toolRequest());
        EXPECT_TRUE(f.session->interaction().isNone());
        EXPECT_EQ(f.session->statusHint(), hint) << "no cumulus outline waiting";
        // The press empties the selection; a failed commit selects nothing.
        EXPECT_TRUE(f.session->selection().isEmpty());
    }

    // A cumulus outline of two points stays open.
    Fixture f;
    // finish() discards a cloud outline of two points, as above, but leaves a cumulus outline in
    // progress with both points, so further clicks can complete it.
    play(*f.session, contextFor(EditorTool::cumulus),
         {down({10, 10}), up({10, 10}), down({60, 10}), finish()});
    const auto* poly = f.session->interaction().as<Interaction::Poly>();
    ASSERT_TRUE(poly);
    EXPECT_EQ(poly->points, (QList<Vec2>{{10, 10}, {60, 10}}));
}

TEST(DocumentSessionDrawing, AHighlightCoversTheTextLinesUnderTheDrag) {
    std::optional<PdfDocument> doc = PdfDocument::open(testDataPath("map-sheet.pdf"));
    ASSERT_TRUE(doc);
    DocumentSession session(*doc, std::nullopt, QStringLiteral("map"));
    const PdfPage page = *doc->page(0);
    // A text line of the sheet, and a 10 x 1 drag across its middle.
    const std::vector<QRectF> lines = page.textLineRects(page.cropBox());
    ASSERT_FALSE(lines.empty());
    // The place is taken from the page itself, so the test does not depend on coordinates in the
    // sheet.
    const QPointF mid = lines.front().center();
    const Rect2 dragRect{mid.x() - 5, mid.y(), 10, 1};
    // Asks for the text lines with the same rectangle that the drag will cover; these are the
    // quads expected, in this order.
    std::vector<QRectF> under = page.textLineRects(QRectF(dragRect.x, dragRect.y, 10, 1));
    ASSERT_FALSE(under.empty());

    play(session, contextFor(EditorTool::highlight),
         dragged({dragRect.x, dragRect.y}, {dragRect.maxX(), dragRect.maxY()}));
    ASSERT_EQ(session.state().markups.size(), 1);
    const auto* quads = session.state().markups.front().geometry.as<MarkupGeometry::Quads>();
    ASSERT_TRUE(quads);
    ASSERT_EQ(std::size_t(quads->rects.size()), under.size()) << "one quad per text line";
    for (std::size_t i = 0; i < under.size(); ++i) {
        // The quads take the height of the text and not of the drag, which was only 1 high.
        const Rect2& q = quads->rects[qsizetype(i)];
        EXPECT_EQ(q, (Rect2{under[i].x(), under[i].y(), under[i].width(), under[i].height()}));
    }

    // Over an area without text (the sheet's top left corner): the dragged rectangle itself.
    ASSERT_TRUE(page.textLineRects(QRectF(5, 1190, 10, 1)).empty());
    // With no text beneath, the drag itself becomes the only quad. At 10 x 1 it is large enough,
    // although a 1 x 1 highlight is refused above.
    play(session, contextFor(EditorTool::highlight), dragged({5, 1190}, {15, 1191}));
    ASSERT_EQ(session.state().markups.size(), 2);
    EXPECT_EQ(session.state().markups.back().geometry, MarkupGeometry(MarkupGeometry::Quads{{{5, 1190, 10, 1}}}));
}

TEST(DocumentSessionDrawing, AnAngleEndsOnItsThirdPointAndReturnAfterTwoCommitsWithoutDegrees) {
    Fixture f;
    // No finish() is needed, since the third press commits. The corner is the middle point (10,
    // 0), with arms to (0, 0) and (10, 10), hence 90.0 degrees.
    play(*f.session, contextFor(EditorTool::angle), {down({0, 0}), down({10, 0}), down({10, 10})});
    EXPECT_EQ(f.last().comments, QString::fromUtf8("90.0°"));
    EXPECT_EQ(f.last().geometry, MarkupGeometry(MarkupGeometry::Path{{{0, 0}, {10, 0}, {10, 10}}, false}));

    // Two points make a line without an angle, so the markup is committed with its subject but
    // with empty comments.
    play(*f.session, contextFor(EditorTool::angle), {down({0, 0}), down({10, 0}), finish()});
    EXPECT_EQ(f.session->undoActionName(), QStringLiteral("Angle"));
    EXPECT_EQ(f.last().subject, QStringLiteral("Angle"));
    EXPECT_EQ(f.last().comments, QString());
    // The fixture's rectangle and the two angles.
    EXPECT_EQ(f.count(), 3);
}

TEST(DocumentSessionDrawing, TheEraserDeletesOneMarkupAndOnlySelectsALockedOne) {
    Fixture f;
    // Copied because the markup is replaced and finally deleted while the test still needs its id
    // and its unlocked form.
    const Markup target = f.last();
    // (100, 100) lies well outside the rectangle, which begins at x 400 and y 600.
    play(*f.session, contextFor(EditorTool::eraser), {down({100, 100}), up({100, 100})});
    EXPECT_EQ(f.count(), 1) << "a press on nothing erases nothing";

    Markup locked = target;
    locked.isLocked = true;
    // Locking goes through a command, like any other edit, so the state to compare with is taken
    // after it.
    f.session->perform(ostrel::MarkupCommand::replaceMarkup(target, locked));
    const ostrel::DocumentMarkupState before = f.session->state();
    // The press is on the left edge of the locked rectangle and the drag leads far away. It must
    // neither erase nor move it, only select it and say why nothing happened.
    play(*f.session, contextFor(EditorTool::eraser), {down({400, 620}), drag({300, 300}), up({300, 300})});
    EXPECT_EQ(f.session->state(), before);
    EXPECT_EQ(f.session->statusHint(), QStringLiteral("Markup is locked."));
    EXPECT_EQ(f.session->selection(), QSet<QUuid>{target.id});

    // Unlocked again, the same press now erases, which shows that the lock and not the position
    // stopped it before.
    f.session->perform(ostrel::MarkupCommand::replaceMarkup(locked, target));
    play(*f.session, contextFor(EditorTool::eraser), {down({400, 620}), up({400, 620})});
    EXPECT_EQ(f.count(), 0);
    EXPECT_EQ(f.session->undoActionName(), QStringLiteral("Delete Rectangle"));
    EXPECT_TRUE(holdsInvariants(*f.session, f.foreign));
}

// Draws one markup with every creating tool on a blank letter page, saves, and reads the file
// back. With KESTRIN_DRAWING_IMAGES naming a folder, the saved page is also rendered there by
// pdftoppm and by Kestrin, to be looked at side by side.
TEST(DocumentSessionDrawing, AMarkupOfEveryToolSurvivesASave) {
    std::optional<PdfDocument> blank = PdfDocument::createBlank();
    ASSERT_TRUE(blank);
    DocumentSession session(*blank, std::nullopt, QStringLiteral("Blank"));
    // Presses and drags keep within x 40 to 570 and y 80 to 770 on the 612 x 792 page, spread out
    // so that the rendered pictures can be judged. Count appears twice, because each click makes a
    // markup of its own.
    const std::pair<EditorTool, std::vector<PointerEvent>> drawings[] = {
        {EditorTool::pen,
         {down({40, 740}), drag({60, 760}), drag({80, 735}), drag({100, 765}), up({100, 765})}},
        {EditorTool::highlight, dragged({140, 740}, {240, 755})},
        {EditorTool::typewriter, dragged({280, 730}, {400, 770})},
        {EditorTool::textBox, dragged({430, 730}, {570, 770})},
        {EditorTool::note, {down({40, 640}), up({40, 640})}},
        {EditorTool::stamp, {down({100, 640}), up({100, 640})}},
        {EditorTool::callout, dragged({260, 620}, {300, 660})},
        {EditorTool::cloud, dragged({460, 620}, {570, 690})},
        {EditorTool::cumulus,
         {down({40, 500}), up({40, 500}), down({120, 500}), down({120, 570}), down({40, 570}), finish(),
          down({140, 580}), up({140, 580})}},
        {EditorTool::rectangle, dragged({320, 500}, {400, 570})},
        {EditorTool::ellipse, dragged({430, 500}, {570, 570})},
        {EditorTool::line, dragged({40, 420}, {150, 460})},
        {EditorTool::arrow, dragged({180, 420}, {290, 460})},
        {EditorTool::dimension, dragged({320, 440}, {570, 440})},
        {EditorTool::length, dragged({40, 380}, {250, 380})},
        {EditorTool::diameter, dragged({300, 380}, {420, 380})},
        {EditorTool::radius, dragged({450, 380}, {570, 380})},
        {EditorTool::polyline, {down({40, 280}), down({90, 330}), down({140, 280}), down({190, 330}, 0, 2)}},
        {EditorTool::polygon, {down({230, 280}), down({330, 280}), down({300, 340}), down({230, 280})}},
        {EditorTool::polylength, {down({380, 280}), down({450, 340}), down({570, 290}), finish()}},
        {EditorTool::perimeter,
         {down({40, 150}), down({140, 150}), down({140, 230}), down({40, 230}), finish()}},
        {EditorTool::area, {down({180, 150}), down({280, 150}), down({280, 230}), finish()}},
        {EditorTool::volume, dragged({320, 150}, {420, 230})},
        {EditorTool::angle, {down({460, 160}), down({560, 160}), down({520, 230})}},
        {EditorTool::count, {down({60, 80}), up({60, 80})}},
        {EditorTool::count, {down({100, 80}), up({100, 80})}},
    };
    for (const auto& [tool, events] : drawings) {
        // One session takes the drawings in turn. The text and depth prompts that some tools leave
        // open go unanswered, and must not keep the next tool from drawing.
        play(session, contextFor(tool), events);
    }
    // One markup for each row: a gesture that built nothing, or was left unfinished, is caught
    // before the save.
    ASSERT_EQ(session.state().markups.size(), std::size(drawings));

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("drawn.pdf"));
    // Must come before the document is written; no value in return is what lets the test go on.
    EXPECT_EQ(session.prepareForSave(), std::nullopt);
    ASSERT_TRUE(session.pdfDocument().save(file));
    std::optional<PdfDocument> saved = PdfDocument::open(file);
    ASSERT_TRUE(saved);
    DocumentSession reopened(*saved, file, QStringLiteral("drawn"));
    // Compares whole markups in their order, so a property lost in the file fails here even if the
    // shape survived.
    EXPECT_EQ(reopened.state().markups, session.state().markups);

    const QString keep = qEnvironmentVariable("KESTRIN_DRAWING_IMAGES");
    // The checks are complete by now; what follows only makes pictures and asserts nothing.
    if (keep.isEmpty()) {
        return;
    }
    const QRectF page = saved->page(0)->cropBox();
    // Rendered from the reopened session, so the picture shows what came back from the file and
    // not what was drawn.
    reopened.snapshotImage(0, Rect2{page.x(), page.y(), page.width(), page.height()})
        .save(QDir(keep).filePath(QStringLiteral("drawn-kestrin.png")));
    // 144 dpi is two pixels per point, and -singlefile keeps a page number out of the file name.
    // execute() waits for the program to end, which it must, because the temporary folder holding
    // the PDF is removed when the test returns. The exit code is not looked at, so a machine
    // without pdftoppm still passes.
    QProcess::execute(QStringLiteral("pdftoppm"),
                      {QStringLiteral("-r"), QStringLiteral("144"), QStringLiteral("-singlefile"),
                       QStringLiteral("-png"), file, QDir(keep).filePath(QStringLiteral("drawn-poppler"))});
}
