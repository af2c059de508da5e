#include "session/DocumentSession.h"

#include "TestData.h"
#include "annotations/AnnotationBridge.h"
#include "annotations/AnnotationSerializer.h"
#include "annotations/KestrinMarkupAnnotation.h"
#include "annotations/KindSheet.h"
#include "markup/MarkupTransform.h"
#include "session/SessionInvariants.h"
#include "session/SessionTestSupport.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

namespace kestrin {
namespace {

using namespace testing;
using ostrel::AnnotationSerializer::scaleStoreSpec;
using ostrel::AnnotationSpec;
using ostrel::DocumentMarkupState;
using ostrel::Markup;
using ostrel::MarkupCommand;
using ostrel::MarkupKind;
using ostrel::PageScale;

// Writes a record into a new annotation of the page, as another session (or program) left it.
PdfAnnotation put(PdfPage page, const AnnotationSpec& spec, QByteArrayView subtype) {
    std::optional<PdfAnnotation> a = page.createAnnotation(subtype);
    if (!a) {
        throw std::runtime_error("no annotation");
    }
    AnnotationBridge::apply(spec, *a);
    return *a;
}

PdfAnnotation putMarkup(PdfPage page, const Markup& m) {
    return put(page, ostrel::AnnotationSerializer::spec(m, std::nullopt), AnnotationBridge::subtype(m.kind));
}

// The scale store of the former version: its name, and the payload in its own key.
PdfAnnotation putLegacyStore(PdfPage page, const QMap<int, PageScale>& scales) {
    AnnotationSpec spec = scaleStoreSpec(scales, QDateTime::currentDateTimeUtc());
    const QString json = spec.payloadJSON;
    spec.name = ostrel::AnnotationSerializer::legacyScaleStoreName();
    spec.payloadJSON.clear();
    PdfAnnotation a = put(page, spec, "Text");
    a.setValue(AnnotationBridge::legacyPayload, PdfValue::text(json));
    return a;
}

int annotationCount(const PdfDocument& doc) {
    int count = 0;
    for (int p = 0; p < doc.pageCount(); ++p) {
        count += int(doc.page(p)->annotations().size());
    }
    return count;
}

// The import leaves making its annotations to the event loop, a few milliseconds a slice, each
// slice posting the next; tests that look at the document let every slice run, however many a
// slow build needs.
void letImportFinish(DocumentSession& session) {
    for (int slice = 0; slice < 10000; ++slice) {
        QCoreApplication::sendPostedEvents(&session);
    }
}

struct Saved {
    QTemporaryDir dir;
    QString path;
};

// prepareForSave, save, and a new session on the file as it was written.
std::unique_ptr<DocumentSession> saveAndReopen(DocumentSession& session, Saved& saved) {
    saved.path = saved.dir.filePath(QStringLiteral("saved-%1.pdf").arg(QUuid::createUuid().toString(QUuid::Id128)));
    EXPECT_EQ(session.prepareForSave(), std::nullopt);
    QString reason;
    EXPECT_TRUE(session.pdfDocument().save(saved.path, &reason)) << reason.toStdString();
    std::optional<PdfDocument> reopened = PdfDocument::open(saved.path);
    if (!reopened) {
        throw std::runtime_error("saved file does not open");
    }
    auto again = std::make_unique<DocumentSession>(*reopened, saved.path, QStringLiteral("Saved"));
    letImportFinish(*again);
    return again;
}

TEST(SessionAnnotationMirrorTest, ImportTakesInMarkupsAndScaleStoresAndLeavesEveryOtherAnnotation) {
    // Page 0: another program's square with a popup, whose border effect keys carry their slash,
    // a link and a note. Page 1: a markup written with its payload.
    const QByteArray file = pagesWithAnnotations(
        2, {"[5 0 R 6 0 R 7 0 R 8 0 R]"},
        {"<< /Type /Annot /Subtype /Square /Rect [100 100 200 160] /C [1 0 0] /Popup 6 0 R "
         "/BE << /#2FS /S /#2FI 1 >> /NM (square-1) >>",
         "<< /Type /Annot /Subtype /Popup /Rect [200 200 300 300] /Parent 5 0 R >>",
         "<< /Type /Annot /Subtype /Link /Rect [10 10 50 20] /Border [0 0 0] /A << /S /URI /URI (https://example.org) >> >>",
         "<< /Type /Annot /Subtype /Text /Rect [300 700 320 720] /Contents (A note) >>"});
    const PdfDocument doc = openData(file);
    const Markup stored = markupOn(MarkupKind::cloud, 1, 1);
    putMarkup(*doc.page(1), stored);
    const ForeignAnnotations before = foreignAnnotations(doc);
    const ForeignAnnotations untouched = {{7, before.at(7)}, {8, before.at(8)}};

    DocumentSession session(doc, std::nullopt, QStringLiteral("Imported"));
    letImportFinish(session);

    ASSERT_EQ(session.state().markups.size(), 2);
    const Markup& square = session.state().markups[0];
    EXPECT_EQ(square.kind, MarkupKind::rectangle);
    EXPECT_EQ(square.pageIndex, 0);
    // /S /S: a plain border, not a cloud, with the written intensity.
    EXPECT_EQ(square.style.pattern, ostrel::MarkupStrokePattern::solid);
    EXPECT_EQ(session.state().markups[1], stored);
    EXPECT_TRUE(holdsInvariants(session, untouched));
    // The square stays as it was, with its popup, until it is edited; the link and the note stay.
    EXPECT_TRUE(session.adoptedAnnotations().contains(square.id));
    EXPECT_EQ(annotationCount(doc), 5);
    EXPECT_FALSE(session.isDirty());
    EXPECT_FALSE(session.canUndo() || session.canRedo());
    const Markup edited = ostrel::MarkupTransform::translated(square, ostrel::Vec2{5, 5}, std::nullopt);
    session.perform(MarkupCommand::replaceMarkup(session.state().markups[0], edited));
    EXPECT_TRUE(holdsInvariants(session, untouched));
    // Edited, it is the program's own annotation and its popup went with the old one.
    EXPECT_EQ(annotationCount(doc), 4);
}

TEST(SessionAnnotationMirrorTest, ScaleStoresOfBothNamesMergeIntoOneOnTheFirstPageTheLaterEntryWinning) {
    const PdfDocument doc = openData(pagesWithAnnotations(3));
    const PageScale a = quarterInch();
    const PageScale b = metric100();
    PageScale c = quarterInch();
    c.label = QStringLiteral("later");
    put(*doc.page(0), scaleStoreSpec({{0, a}, {1, b}}, QDateTime::currentDateTimeUtc()), "Text");
    putLegacyStore(*doc.page(1), {{1, c}, {2, b}});
    // An empty store is a store too: it goes.
    put(*doc.page(2), scaleStoreSpec({}, QDateTime::currentDateTimeUtc()), "Text");

    DocumentSession session(doc, std::nullopt, QStringLiteral("Scales"));
    letImportFinish(session);

    const QMap<int, PageScale> merged{{0, a}, {1, c}, {2, b}};
    EXPECT_EQ(session.state().scales, merged);
    EXPECT_TRUE(holdsInvariants(session, {}));
    EXPECT_EQ(annotationCount(doc), 1);
    EXPECT_EQ(session.scaleLabel(), a.label);
    EXPECT_FALSE(session.isDirty());
}

// The import's annotations are made once the event loop runs, or sooner by whatever needs them:
// an edit's sync or a save. Until then the document holds what the import left on it.
TEST(SessionAnnotationMirrorTest, TheImportsAnnotationsWaitForTheEventLoopOrTheFirstEditOrSave) {
    enum class Then { eventLoop, edit, save };
    for (const Then then : {Then::eventLoop, Then::edit, Then::save}) {
        SCOPED_TRACE(int(then));
        const PdfDocument doc = openData(pagesWithAnnotations(2));
        const Markup first = markupOn(MarkupKind::ellipse, 0, 1);
        const Markup second = markupOn(MarkupKind::line, 1, 2);
        putMarkup(*doc.page(0), first);
        putMarkup(*doc.page(1), second);
        put(*doc.page(0), scaleStoreSpec({{0, quarterInch()}}, QDateTime::currentDateTimeUtc()), "Text");

        DocumentSession session(doc, std::nullopt, QStringLiteral("Waiting"));
        ASSERT_EQ(session.state().markups.size(), 2);
        EXPECT_EQ(annotationCount(doc), 0);
        EXPECT_TRUE(session.managedObjectNumbers().isEmpty());
        EXPECT_FALSE(session.isDirty());

        Saved saved;
        std::unique_ptr<DocumentSession> reopened;
        switch (then) {
        case Then::eventLoop:
            letImportFinish(session);
            break;
        case Then::edit:
            session.perform(MarkupCommand::replaceMarkup(
                first, ostrel::MarkupTransform::translated(first, {5, 5}, std::nullopt)));
            break;
        case Then::save:
            reopened = saveAndReopen(session, saved);
            EXPECT_EQ(reopened->state(), session.state());
            break;
        }
        EXPECT_EQ(annotationCount(doc), 3);
        EXPECT_EQ(session.managedObjectNumbers().size(), 3);
        EXPECT_TRUE(holdsInvariants(session, {}));
        // Made once: the event that was waiting finds nothing left to do.
        const QSet<int> made = session.managedObjectNumbers();
        letImportFinish(session);
        EXPECT_EQ(session.managedObjectNumbers(), made);
        EXPECT_EQ(annotationCount(doc), 3);
    }
}

TEST(SessionAnnotationMirrorTest, CopiesOfOneMarkupBecomeMarkupsOfTheirOwnAndStaySoAfterASave) {
    const PdfDocument doc = openData(pagesWithAnnotations(2));
    const Markup original = markupOn(MarkupKind::rectangle, 0, 1);
    putMarkup(*doc.page(0), original);
    putMarkup(*doc.page(1), original); // a page copied with its annotation by another program

    DocumentSession session(doc, std::nullopt, QStringLiteral("Copies"));
    letImportFinish(session);
    ASSERT_EQ(session.state().markups.size(), 2);
    const Markup& first = session.state().markups[0];
    const Markup& copy = session.state().markups[1];
    EXPECT_EQ(first, original);
    EXPECT_NE(copy.id, original.id);
    EXPECT_EQ(copy.pageIndex, 1);
    EXPECT_EQ(session.annotationMap().size(), 2);
    EXPECT_TRUE(holdsInvariants(session, {}));

    Saved saved;
    auto reopened = saveAndReopen(session, saved);
    EXPECT_EQ(reopened->state(), session.state());
    EXPECT_EQ(annotationCount(reopened->pdfDocument()), 2);
    EXPECT_TRUE(holdsInvariants(*reopened, {}));
}

TEST(SessionAnnotationMirrorTest, AnAnnotationListedSeveralTimesIsTakenInOnce) {
    const Markup m = markupOn(MarkupKind::ellipse, 0, 1);
    const QByteArray record = "<< /Type /Annot /Subtype /Square /Rect [100 100 200 160] /C [0 0 1] >>";
    const PdfDocument doc = openData(pagesWithAnnotations(2, {"[5 0 R 5 0 R]", "[5 0 R]"}, {record}));

    DocumentSession session(doc, std::nullopt, QStringLiteral("Listed twice"));
    letImportFinish(session);
    ASSERT_EQ(session.state().markups.size(), 1);
    EXPECT_EQ(session.state().markups[0].pageIndex, 0);
    EXPECT_EQ(annotationCount(doc), 1);
    EXPECT_TRUE(holdsInvariants(session, {}));

    Saved saved;
    auto reopened = saveAndReopen(session, saved);
    EXPECT_EQ(reopened->state(), session.state());
    EXPECT_EQ(annotationCount(reopened->pdfDocument()), 1);
}

// A page of many annotations is read on several threads: each record still becomes the markup
// at its own place in /Annots, read once however often it is listed.
TEST(SessionAnnotationMirrorTest, ManyAnnotationsOnAPageAreTakenInInListOrderEachOnce) {
    // Squares are objects 5 ..< 95, a link 95, a note 96, and on page 1 a square 97. Square 12 is
    // listed twice, square 20 on page 1 too, and square 41 has the name of square 40.
    const auto uuid = [](int object) {
        return QUuid::createUuidV5(QUuid(), QStringLiteral("square %1").arg(object));
    };
    const auto square = [&](int object, int named) {
        return "<< /Type /Annot /Subtype /Square /Rect [" + QByteArray::number(object * 6) + " 100 " +
               QByteArray::number(object * 6 + 4) + " 104] /C [1 0 0] /NM (" +
               uuid(named).toString(QUuid::WithoutBraces).toUpper().toLatin1() + ") >>";
    };
    std::vector<QByteArray> records;
    QByteArray page0 = "[";
    for (int object = 5; object < 95; ++object) {
        records.push_back(square(object, object == 41 ? 40 : object));
        page0 += QByteArray::number(object) + " 0 R ";
        if (object == 50) {
            page0 += "95 0 R ";
        }
    }
    page0 += "96 0 R 12 0 R]";
    records.push_back("<< /Type /Annot /Subtype /Link /Rect [10 10 50 20] /A << /S /URI /URI (https://example.org) >> >>");
    records.push_back("<< /Type /Annot /Subtype /Text /Rect [300 700 320 720] /Contents (A note) >>");
    records.push_back(square(97, 97));
    const PdfDocument doc = openData(pagesWithAnnotations(2, {page0, "[20 0 R 97 0 R]"}, records));
    put(*doc.page(0), scaleStoreSpec({{1, quarterInch()}}, QDateTime::currentDateTimeUtc()), "Text");
    const ForeignAnnotations before = foreignAnnotations(doc);
    const ForeignAnnotations untouched = {{95, before.at(95)}, {96, before.at(96)}};

    DocumentSession session(doc, std::nullopt, QStringLiteral("Many"));
    letImportFinish(session);

    const QList<Markup>& markups = session.state().markups;
    ASSERT_EQ(markups.size(), 91);
    QSet<QUuid> ids;
    for (qsizetype i = 0; i < markups.size(); ++i) {
        const int object = i < 90 ? 5 + int(i) : 97;
        EXPECT_EQ(markups[i].pageIndex, object == 97 ? 1 : 0) << object;
        EXPECT_EQ(markups[i].kind, MarkupKind::rectangle) << object;
        const ostrel::Rect2 bounds = markups[i].drawingBounds();
        EXPECT_NEAR(bounds.x + bounds.width / 2, object * 6 + 2, 0.01) << object;
        if (object == 41) {
            EXPECT_NE(markups[i].id, uuid(40));
        } else {
            EXPECT_EQ(markups[i].id, uuid(object)) << object;
        }
        ids.insert(markups[i].id);
    }
    EXPECT_EQ(ids.size(), markups.size());
    EXPECT_EQ(session.state().scales, (QMap<int, PageScale>{{1, quarterInch()}}));
    EXPECT_TRUE(holdsInvariants(session, untouched));
    // Page 1 holds only its own square's annotation now; page 0 its 90, the store and the two others.
    EXPECT_EQ(doc.page(1)->annotations().size(), 1u);
    EXPECT_EQ(annotationCount(doc), 94);
    EXPECT_FALSE(session.isDirty());
    EXPECT_FALSE(session.canUndo() || session.canRedo());
}

TEST(SessionAnnotationMirrorTest, EveryKindAndThePageScalesSurviveSaveAndReopenUnchanged) {
    auto session = sessionOf(pagesWithAnnotations(2));
    for (const SheetCell& cell : sheetCells()) {
        Markup m = cell.markup;
        m = ostrel::MarkupTransform::translated(m, {cell.cell.left(), cell.cell.top()}, std::nullopt);
        session->perform(MarkupCommand::addMarkup(m));
    }
    session->perform(MarkupCommand::setScale(0, quarterInch()));
    session->perform(MarkupCommand::setScale(1, metric100()));
    ASSERT_EQ(session->state().markups.size(), 16);

    Saved saved;
    auto reopened = saveAndReopen(*session, saved);
    EXPECT_EQ(reopened->state(), session->state());
    EXPECT_FALSE(reopened->isDirty());
    EXPECT_FALSE(reopened->canUndo() || reopened->canRedo());
    EXPECT_TRUE(holdsInvariants(*reopened, {}));

    // In the file: 16 annotations with their appearance and one scale store.
    const std::optional<PdfDocument> file = PdfDocument::open(saved.path);
    ASSERT_TRUE(file);
    int withAppearance = 0;
    int stores = 0;
    for (const PdfAnnotation& a : file->page(0)->annotations()) {
        const AnnotationSpec spec = AnnotationBridge::read(a);
        if (ostrel::AnnotationSerializer::scales(spec)) {
            ++stores;
        } else if (a.value("/AP")) {
            ++withAppearance;
        }
    }
    EXPECT_EQ(withAppearance, 16);
    EXPECT_EQ(stores, 1);
    EXPECT_TRUE(file->page(1)->annotations().empty());

    // Again: nothing changes, nothing doubles.
    Saved again;
    auto second = saveAndReopen(*reopened, again);
    EXPECT_EQ(second->state(), session->state());
    EXPECT_EQ(annotationCount(second->pdfDocument()), 17);
}

TEST(SessionAnnotationMirrorTest, InPlaceUpdatesLeaveCreationKeysUntilTheSaveWritesTheWholeRecordAgain) {
    auto session = sessionOf(pagesWithAnnotations(1));
    const Markup line = markupOn(MarkupKind::line, 0, 1);
    session->perform(MarkupCommand::addMarkup(line));
    const PdfAnnotation first = session->annotationMap().value(line.id)->pdfAnnotation();
    const std::optional<PdfValue> createdLine = first.value("/L");
    EXPECT_FALSE(first.value("/AP"));

    const Markup moved = ostrel::MarkupTransform::translated(line, {50, 70}, std::nullopt);
    session->perform(MarkupCommand::replaceMarkup(line, moved));
    EXPECT_EQ(session->annotationMap().value(line.id)->pdfAnnotation(), first);
    EXPECT_EQ(first.value("/L"), createdLine);

    EXPECT_EQ(session->prepareForSave(), std::nullopt);
    // Written again on the same object: it keeps its number and its place.
    const PdfAnnotation rebuilt = session->annotationMap().value(line.id)->pdfAnnotation();
    EXPECT_EQ(rebuilt.objectNumber(), first.objectNumber());
    EXPECT_EQ(AnnotationBridge::read(rebuilt).lineStart, (ostrel::Vec2{50, 70}));
    EXPECT_TRUE(rebuilt.value("/AP"));
    EXPECT_TRUE(holdsInvariants(*session, {}));
}

// The object numbers of the managed annotations on a page, in the page's order.
QList<int> managedOnPage(const DocumentSession& session, int pageIndex) {
    QList<int> numbers;
    for (const PdfAnnotation& a : session.pdfDocument().page(pageIndex)->annotations()) {
        if (session.managedObjectNumbers().contains(a.objectNumber()) &&
            (!session.scaleAnnotation() || a.objectNumber() != session.scaleAnnotation()->objectNumber())) {
            numbers << a.objectNumber();
        }
    }
    return numbers;
}

QList<int> numbersOf(const DocumentSession& session, const QList<Markup>& markups) {
    QList<int> numbers;
    for (const Markup& m : markups) {
        numbers << session.annotationMap().value(m.id)->objectNumber();
    }
    return numbers;
}

// A save writes again only what an in-place update touched, on the same object, makes anew what
// stands out of drawing order, and leaves every page's annotations in drawing order.
TEST(SessionAnnotationMirrorTest, ASaveKeepsUntouchedAnnotationsAndPutsEveryPageInDrawingOrder) {
    auto session = sessionOf(pagesWithAnnotations(2));
    const Markup a = markupOn(MarkupKind::rectangle, 0, 1);
    const Markup b = markupOn(MarkupKind::line, 0, 2);
    const Markup c = markupOn(MarkupKind::ellipse, 0, 3);
    const Markup d = markupOn(MarkupKind::polygon, 1, 4);
    for (const Markup& m : {a, b, c, d}) {
        session->perform(MarkupCommand::addMarkup(m));
    }
    const QList<int> made = numbersOf(*session, {a, b, c, d});
    EXPECT_EQ(session->prepareForSave(), std::nullopt);
    EXPECT_EQ(numbersOf(*session, {a, b, c, d}), made);
    EXPECT_TRUE(session->annotationMap().value(a.id)->pdfAnnotation().value("/AP"));

    // a to the front of its page: b and c keep their annotations, a gets a new one after them.
    session->perform(MarkupCommand::group(
        {MarkupCommand::removeMarkup(a.id, a, 0), MarkupCommand::addMarkup(a, 2)}));
    EXPECT_EQ(session->prepareForSave(), std::nullopt);
    EXPECT_EQ(managedOnPage(*session, 0), numbersOf(*session, {b, c, a}));
    EXPECT_EQ(numbersOf(*session, {b, c, d}), (QList<int>{made[1], made[2], made[3]}));
    EXPECT_NE(numbersOf(*session, {a}).front(), made[0]);

    // b moved: its annotation is written again where it is, with a new appearance; the others
    // keep theirs.
    const QList<int> before = numbersOf(*session, {b, c, a, d});
    const auto appearances = [&] {
        QList<std::optional<PdfValue>> forms;
        for (const Markup& m : {b, c, a, d}) {
            forms << session->annotationMap().value(m.id)->pdfAnnotation().value("/AP");
        }
        return forms;
    };
    const QList<std::optional<PdfValue>> drawn = appearances();
    const Markup moved = ostrel::MarkupTransform::translated(b, {30, 40}, std::nullopt);
    session->perform(MarkupCommand::replaceMarkup(b, moved));
    EXPECT_EQ(session->prepareForSave(), std::nullopt);
    EXPECT_EQ(numbersOf(*session, {b, c, a, d}), before);
    EXPECT_EQ(managedOnPage(*session, 0), before.first(3));
    const QList<std::optional<PdfValue>> redrawn = appearances();
    EXPECT_NE(redrawn[0], drawn[0]);
    EXPECT_EQ(redrawn.sliced(1), drawn.sliced(1));
    EXPECT_EQ(AnnotationBridge::read(session->annotationMap().value(b.id)->pdfAnnotation()).lineStart,
              moved.geometry.as<ostrel::MarkupGeometry::Line>()->start);
    EXPECT_TRUE(holdsInvariants(*session, {}));

    // Saved and reopened, the file holds the state.
    Saved saved;
    EXPECT_EQ(saveAndReopen(*session, saved)->state(), session->state());
}

// pdfTeX's annotations (the pdfcomment package): 45 annotations and 10 form widgets.
TEST(SessionAnnotationMirrorTest, AnotherProgramsFileKeepsItsNotesAndWidgetsAndItsMarkupsThroughASave) {
    std::optional<PdfDocument> doc = PdfDocument::open(testDataPath("foreign-annotations.pdf"));
    ASSERT_TRUE(doc);
    ForeignAnnotations kept;
    for (const auto& [number, annotation] : foreignAnnotations(*doc)) {
        const auto subtype = annotation.keys.find("Subtype");
        if (subtype != annotation.keys.end() &&
            (subtype->second == PdfValue::name("Text") || subtype->second == PdfValue::name("Widget"))) {
            kept[number] = annotation;
        }
    }
    ASSERT_EQ(kept.size(), 16u);

    DocumentSession session(*doc, std::nullopt, QStringLiteral("Foreign"));
    letImportFinish(session);
    EXPECT_EQ(session.state().markups.size(), 39);
    EXPECT_TRUE(holdsInvariants(session, kept));
    EXPECT_FALSE(session.isDirty());

    // Unedited, the markups are saved as the file had them and read back as adopted again.
    Saved saved;
    auto reopened = saveAndReopen(session, saved);
    EXPECT_EQ(reopened->state().markups.size(), session.state().markups.size());
    EXPECT_EQ(reopened->adoptedAnnotations().size(), 39);
    EXPECT_EQ(annotationCount(reopened->pdfDocument()), 55);
    EXPECT_EQ(reopened->managedObjectNumbers().size(), 39);
}

TEST(SessionAnnotationMirrorTest, BrokenAnnotationsAreReadWithFallbacksOrLeftOnTheirPage) {
    const QByteArray file = pagesWithAnnotations(
        1, {"[4 0 R 5 0 R 6 0 R 7 0 R 8 0 R 9 0 R 10 0 R]"},
        {"<< /Type /Annot /Subtype /Square /Rect (not a rectangle) >>",
         "<< /Type /Annot /Subtype /Ink /Rect [0 0 10 10] /InkList [[1 2 x] (y) [3]] >>",
         "<< /Type /Annot /Subtype /Line /Rect [0 0 10 10] /L [(a) (b) 1 2] /BE 7 >>",
         "<< /Type /Annot /Subtype /FreeText /Rect [0 0 100 20] /DA (/Helv Tf 0 g 1 2 rg) /Contents <FEFF> >>",
         "<< /Type /Annot /Subtype /Polygon /Vertices [1] /Contents <FEFF007300650065006E000AFFFC004B00650073007400720069006E003A000A007B00620072006F006B0065006E0020006A0073006F006E> >>",
         "<< /Type /Annot /Subtype /Caret /Rect [0 0 10 10] >>",
         "<< /Subtype 12 /Rect [0 0 10 10] /NM 5 /F (x) /C [1 2] >>"});
    const PdfDocument doc = openData(file);
    const ForeignAnnotations before = foreignAnnotations(doc);

    DocumentSession session(doc, std::nullopt, QStringLiteral("Broken"));
    letImportFinish(session);

    // Whatever was not taken in is still there as it was.
    const ForeignAnnotations after = foreignAnnotations(session);
    for (const auto& [number, annotation] : after) {
        ASSERT_TRUE(before.count(number)) << number;
        EXPECT_EQ(annotation, before.at(number)) << number;
    }
    EXPECT_EQ(int(after.size()) + session.state().markups.size(), 7);
    EXPECT_TRUE(holdsInvariants(session, after));
    EXPECT_FALSE(session.isDirty());
}

// A run of every operation on a small document made here, with the rules checked after each step.
// The records of a large edit are made on several threads at once; each must still land on the
// annotation of its own markup, for new markups, edited ones and an undo alike.
TEST(SessionAnnotationMirrorTest, ALargeEditWritesEveryMarkupsOwnRecord) {
    auto session = sessionOf(pagesWithAnnotations(2));
    QList<Markup> added;
    std::vector<MarkupCommand> adds;
    for (int i = 0; i < 300; ++i) {
        added << markupOn(MarkupKind(i % 16), i % 2, i + 1);
        adds.push_back(MarkupCommand::addMarkup(added.back()));
    }
    session->perform(MarkupCommand::group(std::move(adds)));
    ASSERT_EQ(session->annotationMap().size(), 300);
    EXPECT_TRUE(holdsInvariants(*session, {}));
    // Records made side by side and written as they come: each page lists its markups in order.
    const auto map = session->annotationMap();
    for (int p = 0; p < 2; ++p) {
        std::vector<int> listed;
        for (const PdfAnnotation& a : session->pdfDocument().page(p)->annotations()) {
            listed.push_back(a.objectNumber());
        }
        std::vector<int> inOrder;
        for (const Markup& m : added) {
            if (m.pageIndex == p) {
                inOrder.push_back(map.value(m.id)->objectNumber());
            }
        }
        EXPECT_EQ(listed, inOrder) << "page " << p;
    }

    std::vector<MarkupCommand> edits;
    for (int i = 0; i < int(added.size()); ++i) {
        Markup edited = added[i];
        edited.comments = QStringLiteral("edited %1").arg(i);
        edited.style.lineWidth = 1 + i % 7;
        edits.push_back(MarkupCommand::replaceMarkup(added[i], edited));
    }
    session->perform(MarkupCommand::group(std::move(edits)));
    EXPECT_TRUE(holdsInvariants(*session, {}));
    session->undo();
    EXPECT_TRUE(holdsInvariants(*session, {}));
}

TEST(SessionAnnotationMirrorTest, ARunOfEveryOperationKeepsTheAnnotationsInLineAfterEveryStep) {
    const QByteArray file = pagesWithAnnotations(
        3, {{}, "[6 0 R]", "[7 0 R]"},
        {"<< /Type /Annot /Subtype /Link /Rect [10 10 50 20] /Border [0 0 0] >>",
         "<< /Type /Annot /Subtype /Text /Rect [300 700 320 720] /Contents (Keep me) >>"});
    auto session = sessionOf(file);
    const ForeignAnnotations foreign = foreignAnnotations(*session);
    ASSERT_EQ(foreign.size(), 2u);
    ASSERT_TRUE(holdsInvariants(*session, foreign));

    std::mt19937 rng(20240311);
    const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    int serial = 0;
    const auto randomMarkup = [&] {
        // Mostly on the three pages, sometimes on a page the document does not have.
        const int page = pick(8) == 0 ? 7 : pick(3);
        return markupOn(MarkupKind(pick(16)), page, ++serial);
    };
    const auto anyMarkup = [&]() -> std::optional<std::pair<Markup, qsizetype>> {
        const QList<Markup>& all = session->state().markups;
        if (all.isEmpty()) {
            return std::nullopt;
        }
        const qsizetype i = pick(int(all.size()));
        return std::pair{all[i], i};
    };
    const auto edited = [&](Markup m) {
        switch (pick(4)) {
        case 0:
            return ostrel::MarkupTransform::translated(m, {double(pick(40)), double(pick(40))}, std::nullopt);
        case 1:
            m.style.lineWidth = 1 + pick(6);
            m.style.stroke = ostrel::RGBA{pick(2) * 1.0, 0.5, 0, pick(3) == 0 ? 0.0 : 1.0};
            return m;
        case 2:
            m.pageIndex = pick(4) == 0 ? 7 : pick(3); // to another page, or off the document
            return m;
        default:
            m.comments = QStringLiteral("note %1").arg(pick(100));
            return m;
        }
    };

    QStringList kinds;
    for (int step = 0; step < 60; ++step) {
        const int op = step < 2 ? step : step == 30 ? 100 : pick(11);
        QString what;
        switch (op) {
        case 0:
        case 2:
            session->perform(MarkupCommand::addMarkup(randomMarkup()));
            what = QStringLiteral("add");
            break;
        case 1:
            session->perform(MarkupCommand::addMarkup(markupOn(MarkupKind::cloud, 7, ++serial)));
            what = QStringLiteral("add on a missing page");
            break;
        case 3:
            if (auto m = anyMarkup()) {
                session->perform(MarkupCommand::removeMarkup(m->first.id, m->first, m->second));
            }
            what = QStringLiteral("remove");
            break;
        case 4:
            if (auto m = anyMarkup()) {
                session->perform(MarkupCommand::replaceMarkup(m->first, edited(m->first)));
            }
            what = QStringLiteral("replace");
            break;
        case 5: {
            const int page = pick(3);
            session->perform(MarkupCommand::setScale(page, pick(3) == 0 ? std::nullopt
                                                                      : std::optional(pick(2) ? quarterInch() : metric100())));
            what = QStringLiteral("scale");
            break;
        }
        case 6: {
            std::vector<MarkupCommand> group{MarkupCommand::addMarkup(randomMarkup(), 0)};
            if (auto m = anyMarkup()) {
                group.push_back(MarkupCommand::replaceMarkup(m->first, edited(m->first)));
            }
            session->perform(MarkupCommand::group(group));
            what = QStringLiteral("group");
            break;
        }
        case 7: {
            QList<Markup> before;
            QList<Markup> after;
            for (int k = 0; k < 2; ++k) {
                if (auto m = anyMarkup()) {
                    before.append(m->first);
                    after.append(edited(m->first));
                }
            }
            after.append(randomMarkup()); // unknown: skipped
            session->applyTransient(after);
            EXPECT_TRUE(holdsInvariants(*session, foreign)) << "transient at step " << step;
            session->commitDiff(before, QStringLiteral("Line Width"));
            what = QStringLiteral("transient and commit");
            break;
        }
        case 8:
            session->undo();
            what = QStringLiteral("undo");
            break;
        case 9:
            session->redo();
            what = QStringLiteral("redo");
            break;
        case 10:
            if (auto m = anyMarkup()) {
                DocumentSessionProbe::setPreviews(*session, {{m->first.id, edited(m->first)}});
                session->syncAnnotations();
                EXPECT_TRUE(holdsInvariants(*session, foreign)) << "preview at step " << step;
                DocumentSessionProbe::setPreviews(*session, {});
                session->syncAnnotations();
            }
            what = QStringLiteral("preview");
            break;
        default:
            EXPECT_EQ(session->prepareForSave(), std::nullopt);
            what = QStringLiteral("prepare for save");
            break;
        }
        kinds << what;
        ASSERT_TRUE(holdsInvariants(*session, foreign)) << "after step " << step << ": " << what.toStdString();
    }
    // The seed makes a run that meets every operation.
    kinds.removeDuplicates();
    EXPECT_EQ(kinds.size(), 11) << kinds.join(QStringLiteral(", ")).toStdString();
}

} // namespace
} // namespace kestrin
