#include "session/DocumentSession.h"

#include "TestData.h"
#include "markup/MarkupTransform.h"
#include "pdf/PdfPage.h"
#include "session/PointerScript.h"
#include "session/SessionInvariants.h"
#include "session/SessionTestSupport.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace kestrin {
namespace {

using namespace testing;
using ostrel::Markup;
using ostrel::MarkupCommand;
using ostrel::Vec2;

// An object as a value with every reference followed (a stream as its dictionary and its decoded
// bytes), so objects of two files compare whatever numbers they were given. /P and /Parent
// point back up (to the page, to the annotation of a popup) and stay references; a stream's
// /Length and /Filter say how it is stored, not what it holds.
PdfValue deep(const PdfDocument& doc, const PdfValue& value, int depth = 0) {
    if (depth > 12) {
        return value;
    }
    if (value.toReference()) {
        const std::optional<PdfValue> resolved = doc.resolve(value);
        PdfValue inner = deep(doc, resolved.value_or(PdfValue()), depth + 1);
        if (const std::optional<QByteArray> bytes = doc.streamData(value)) {
            PdfDictionary dict = inner.toDictionary() ? *inner.toDictionary() : PdfDictionary();
            dict.erase("Length");
            dict.erase("Filter");
            dict.erase("DecodeParms");
            return PdfValue::array({PdfValue::dictionary(std::move(dict)), PdfValue::string(*bytes)});
        }
        return inner;
    }
    if (const PdfArray* items = value.toArray()) {
        PdfArray out;
        for (const PdfValue& item : *items) {
            out.push_back(deep(doc, item, depth + 1));
        }
        return PdfValue::array(std::move(out));
    }
    if (const PdfDictionary* members = value.toDictionary()) {
        PdfDictionary out;
        for (const auto& [key, member] : *members) {
            out[key] = key == "P" || key == "Parent" ? member : deep(doc, member, depth + 1);
        }
        return PdfValue::dictionary(std::move(out));
    }
    return value;
}

// Each page's annotations in /Annots order, as deep values with the object number of each.
struct PageAnnotations {
    std::vector<int> numbers;
    std::vector<PdfValue> values;
};
std::vector<PageAnnotations> annotationsOf(const PdfDocument& doc) {
    std::vector<PageAnnotations> pages;
    for (int p = 0; p < doc.pageCount(); ++p) {
        PageAnnotations page;
        for (const PdfAnnotation& a : doc.page(p)->annotations()) {
            page.numbers.push_back(a.objectNumber());
            page.values.push_back(deep(doc, PdfValue::reference(a.objectNumber())));
        }
        pages.push_back(std::move(page));
    }
    return pages;
}

// What MuPDF draws of every page, annotations included, as mutool draw does.
std::vector<QImage> drawnPages(const PdfDocument& doc) {
    std::vector<QImage> images;
    for (int p = 0; p < doc.pageCount(); ++p) {
        const PdfPage page = *doc.page(p);
        images.push_back(page.render(1.5, page.pixelBounds(1.5)));
    }
    return images;
}

// A markup without what an import makes anew each time (an id for an annotation without a
// UUID name, the import time for one without dates).
Markup withoutFreshValues(Markup m) {
    m.id = QUuid();
    m.createdAt = QDateTime();
    m.modifiedAt = QDateTime();
    return m;
}

struct Opened {
    std::unique_ptr<DocumentSession> session;
    PdfDocument original;
};

Opened openForeign() {
    std::optional<PdfDocument> doc = PdfDocument::open(testDataPath("foreign-annotations.pdf"));
    if (!doc) {
        throw std::runtime_error("foreign-annotations.pdf does not open");
    }
    auto session = std::make_unique<DocumentSession>(*doc, std::nullopt, QStringLiteral("Foreign"));
    QCoreApplication::sendPostedEvents(session.get());
    std::optional<PdfDocument> original = PdfDocument::open(testDataPath("foreign-annotations.pdf"));
    return {std::move(session), *original};
}

PdfDocument saved(DocumentSession& session, const QTemporaryDir& dir) {
    const QString path = dir.filePath(QStringLiteral("saved-%1.pdf").arg(QUuid::createUuid().toString(QUuid::Id128)));
    EXPECT_EQ(session.prepareForSave(), std::nullopt);
    QString reason;
    EXPECT_TRUE(session.pdfDocument().save(path, &reason)) << reason.toStdString();
    std::optional<PdfDocument> reopened = PdfDocument::open(path);
    if (!reopened) {
        throw std::runtime_error("saved file does not open");
    }
    return *reopened;
}

TEST(SessionAdoptedAnnotationsTest, AForeignFileSavedWithoutAnEditKeepsEveryAnnotationAndLooksTheSame) {
    Opened opened = openForeign();
    DocumentSession& session = *opened.session;
    ASSERT_GT(session.state().markups.size(), 20);
    EXPECT_EQ(session.adoptedAnnotations().size(), session.state().markups.size());
    EXPECT_TRUE(session.annotationMap().isEmpty());
    const ForeignAnnotations foreign = foreignAnnotations(session);
    EXPECT_TRUE(holdsInvariants(session, foreign));
    // None carries an appearance: every markup is drawn by the program, none by MuPDF.
    EXPECT_EQ(session.drawnMarkups().size(), session.state().markups.size());

    QTemporaryDir dir;
    // Twice: a second save finds nothing to do either.
    for (int round = 0; round < 2; ++round) {
        const PdfDocument copy = saved(session, dir);
        const std::vector<PageAnnotations> before = annotationsOf(opened.original);
        const std::vector<PageAnnotations> after = annotationsOf(copy);
        ASSERT_EQ(after.size(), before.size());
        for (std::size_t p = 0; p < before.size(); ++p) {
            ASSERT_EQ(after[p].values.size(), before[p].values.size()) << "page " << p;
            for (std::size_t i = 0; i < before[p].values.size(); ++i) {
                EXPECT_TRUE(after[p].values[i] == before[p].values[i]) << "page " << p << " annotation " << i;
            }
        }
        const std::vector<QImage> drawnBefore = drawnPages(opened.original);
        const std::vector<QImage> drawnAfter = drawnPages(copy);
        for (std::size_t p = 0; p < drawnBefore.size(); ++p) {
            EXPECT_TRUE(drawnAfter[p] == drawnBefore[p]) << "page " << p;
        }
        EXPECT_TRUE(holdsInvariants(session, foreign));

        // The copy reads as the first import did.
        DocumentSession again(copy, std::nullopt, QStringLiteral("Copy"));
        ASSERT_EQ(again.state().markups.size(), session.state().markups.size());
        for (qsizetype i = 0; i < session.state().markups.size(); ++i) {
            EXPECT_EQ(withoutFreshValues(again.state().markups[i]), withoutFreshValues(session.state().markups[i]))
                << "markup " << i;
        }
    }
}

TEST(SessionAdoptedAnnotationsTest, TheFirstEditReplacesOnlyThatAnnotationAndUndoAndRedoAreExact) {
    Opened opened = openForeign();
    DocumentSession& session = *opened.session;
    const ForeignAnnotations foreign = foreignAnnotations(session);
    const QList<Markup> imported = session.state().markups;
    // A struck-out text: the edit must not turn the others into anything else.
    qsizetype index = 0;
    while (index < imported.size() && imported[index].pageIndex != 0) {
        ++index;
    }
    ASSERT_LT(index, imported.size());
    const Markup before = imported[index];
    ASSERT_TRUE(session.adoptedAnnotations().contains(before.id));
    const PdfAnnotation replaced = *session.adoptedAnnotations().constFind(before.id);

    const Markup after = ostrel::MarkupTransform::translated(before, Vec2{15, -10}, std::nullopt);
    session.perform(MarkupCommand::replaceMarkup(before, after), QStringLiteral("Move Markup"));
    EXPECT_FALSE(session.adoptedAnnotations().contains(before.id));
    EXPECT_TRUE(session.annotationMap().contains(before.id));
    EXPECT_EQ(session.adoptedAnnotations().size(), imported.size() - 1);
    EXPECT_TRUE(holdsInvariants(session, foreign));
    QList<Markup> moved = imported;
    moved[index] = after;
    EXPECT_EQ(session.state().markups, moved);

    // Undo gives back the imported markup exactly; its annotation stays the program's own.
    session.undo();
    EXPECT_EQ(session.state().markups, imported);
    EXPECT_FALSE(session.adoptedAnnotations().contains(before.id));
    EXPECT_TRUE(session.annotationMap().contains(before.id));
    EXPECT_TRUE(holdsInvariants(session, foreign));
    session.redo();
    EXPECT_EQ(session.state().markups, moved);
    EXPECT_TRUE(holdsInvariants(session, foreign));

    // In the saved file only that annotation (with a popup it owned) changed.
    QTemporaryDir dir;
    const PdfDocument copy = saved(session, dir);
    const std::vector<PageAnnotations> original = annotationsOf(opened.original);
    const std::vector<PageAnnotations> now = annotationsOf(copy);
    ASSERT_EQ(now.size(), original.size());
    const std::optional<PdfValue> popup = replaced.value("Popup");
    const int popupNumber = popup && popup->toReference() ? *popup->toReference() : -1;
    int fromKestrin = 0;
    for (std::size_t p = 0; p < original.size(); ++p) {
        std::vector<PdfValue> expected;
        for (std::size_t i = 0; i < original[p].numbers.size(); ++i) {
            const int number = original[p].numbers[i];
            if (number != replaced.objectNumber() && number != popupNumber) {
                expected.push_back(original[p].values[i]);
            }
        }
        std::vector<PdfValue> kept;
        for (const PdfAnnotation& a : copy.page(int(p))->annotations()) {
            bool adopted = false;
            const std::optional<Markup> read =
                ostrel::AnnotationSerializer::markup(AnnotationBridge::read(a), int(p), adopted);
            if (read && !adopted) {
                ++fromKestrin;
                EXPECT_EQ(*read, after);
            } else {
                kept.push_back(deep(copy, PdfValue::reference(a.objectNumber())));
            }
        }
        ASSERT_EQ(kept.size(), expected.size()) << "page " << p;
        for (std::size_t i = 0; i < kept.size(); ++i) {
            EXPECT_TRUE(kept[i] == expected[i]) << "page " << p << " annotation " << i;
        }
    }
    EXPECT_EQ(fromKestrin, 1);
}

TEST(SessionAdoptedAnnotationsTest, DeletingAnAdoptedMarkupTakesItsAnnotationOffAndUndoBringsTheMarkupBack) {
    Opened opened = openForeign();
    DocumentSession& session = *opened.session;
    const ForeignAnnotations foreign = foreignAnnotations(session);
    const QList<Markup> imported = session.state().markups;
    const Markup gone = imported.last();
    ASSERT_TRUE(session.adoptedAnnotations().contains(gone.id));
    const PdfAnnotation annotation = *session.adoptedAnnotations().constFind(gone.id);
    session.setSelection({gone.id});
    session.deleteSelection();
    const auto onPage = [&] {
        for (const PdfAnnotation& a : session.pdfDocument().page(gone.pageIndex)->annotations()) {
            if (a == annotation) {
                return true;
            }
        }
        return false;
    };
    EXPECT_FALSE(onPage());
    EXPECT_TRUE(holdsInvariants(session, foreign));
    session.undo();
    EXPECT_EQ(session.state().markups, imported);
    EXPECT_TRUE(holdsInvariants(session, foreign));
}

// What shows of page 0 in a thumbnail of the session.
QImage thumbnailOf(DocumentSession& session, QSizeF size) {
    std::optional<QImage> image;
    bool arrived = false;
    session.pageThumbnailStore().image(0, size, [&](std::optional<QImage> i) {
        image = std::move(i);
        arrived = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return arrived; }, 20000));
    return image.value_or(QImage());
}

// Largest difference of any channel of any pixel.
int largestDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) {
        return 256;
    }
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    int largest = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row);
            const QRgb q = y.pixel(col, row);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return largest;
}

TEST(SessionAdoptedAnnotationsTest, AnUneditedAppearanceIsDrawnByMuPdfUntilAPreviewOrAnEditMakesItAMarkup) {
    const QByteArray file = appearanceSquarePdf();
    auto session = sessionOf(file);
    QCoreApplication::sendPostedEvents(session.get());
    ASSERT_EQ(session->state().markups.size(), 1);
    const Markup square = session->state().markups.first();
    ASSERT_TRUE(session->adoptedAnnotations().contains(square.id));
    const int number = session->adoptedAnnotations().constFind(square.id)->objectNumber();
    EXPECT_EQ(number, 4);
    EXPECT_TRUE(session->drawnMarkups().isEmpty());
    EXPECT_TRUE(session->managedObjectNumbers().isEmpty());
    EXPECT_TRUE(holdsInvariants(*session, {}));

    // The thumbnail and a snapshot are MuPDF's drawing of the file as it is.
    const PdfDocument untouched = openData(file);
    const QImage thumbnail = thumbnailOf(*session, QSizeF(153, 198));
    const QSize pixels = PageThumbnailStore::renderSize(QSizeF(153, 198));
    EXPECT_LE(largestDifference(thumbnail, PageThumbnailStore::renderPage(untouched, 0, pixels, {})), 2);
    const ostrel::Rect2 region{150, 250, 300, 300};
    const QImage snapshot = session->snapshotImage(0, region);
    ASSERT_FALSE(snapshot.isNull());
    EXPECT_EQ(snapshot.pixelColor(snapshot.width() / 2, snapshot.height() / 2), QColor(0, 0, 255));

    // A drag shows the markup as it will become; letting go where it began gives the file's back.
    const ostrel::ToolContext pointer = contextFor(ostrel::EditorTool::pointer);
    play(*session, pointer, {down(Vec2{200, 400}), drag(Vec2{230, 420})});
    EXPECT_TRUE(session->managedObjectNumbers().contains(number));
    ASSERT_EQ(session->drawnMarkups().size(), 1);
    EXPECT_TRUE(holdsInvariants(*session, {}));
    session->cancelInteraction();
    EXPECT_TRUE(session->drawnMarkups().isEmpty());
    EXPECT_TRUE(session->managedObjectNumbers().isEmpty());
    EXPECT_TRUE(session->adoptedAnnotations().contains(square.id));

    // Committed, the move replaces it: the program draws the markup from then on.
    play(*session, pointer, {down(Vec2{200, 400}), drag(Vec2{230, 420}), up(Vec2{230, 420})});
    EXPECT_FALSE(session->adoptedAnnotations().contains(square.id));
    EXPECT_EQ(session->drawnMarkups().size(), 1);
    EXPECT_TRUE(holdsInvariants(*session, {}));
    const QImage edited = thumbnailOf(*session, QSizeF(153, 198));
    const QPoint centre(int(pixels.width() * 330 / 612.0), int(pixels.height() * (792 - 410) / 792.0));
    EXPECT_EQ(edited.pixelColor(centre), QColor(Qt::white));
}

// Broken dictionaries: what MuPDF could not draw the program draws from the markup, and the file
// keeps the dictionary as it was until the markup is edited.
TEST(SessionAdoptedAnnotationsTest, ABrokenAppearanceIsDrawnFromTheMarkupAndStillKeptAsItWas) {
    const QByteArray cases[] = {
        // /AP /N names an object the file lacks.
        "<< /Type /Annot /Subtype /Square /Rect [200 300 400 500] /C [1 0 0] /AP << /N 9 0 R >> >>",
        // /AP /N is a plain dictionary without a state.
        "<< /Type /Annot /Subtype /Square /Rect [200 300 400 500] /C [1 0 0] /AP << /N << /On 5 0 R >> >> >>",
        // /AP is no dictionary.
        "<< /Type /Annot /Subtype /Square /Rect [200 300 400 500] /C [1 0 0] /AP 7 >>",
        // No /Rect at all.
        "<< /Type /Annot /Subtype /Square /C [1 0 0] /AP << /N 5 0 R >> >>",
        // A /Rect without area.
        "<< /Type /Annot /Subtype /Square /Rect [200 300 200 500] /C [1 0 0] /AP << /N 5 0 R >> >>",
    };
    QTemporaryDir dir;
    for (const QByteArray& dictionary : cases) {
        SCOPED_TRACE(dictionary.toStdString());
        const QByteArray file = appearanceSquarePdf(dictionary);
        auto session = sessionOf(file);
        QCoreApplication::sendPostedEvents(session.get());
        ASSERT_EQ(session->state().markups.size(), 1);
        EXPECT_EQ(session->drawnMarkups().size(), 1);
        EXPECT_EQ(session->managedObjectNumbers(), QSet<int>{4});
        EXPECT_TRUE(holdsInvariants(*session, {}));

        const PdfDocument copy = saved(*session, dir);
        const PdfDocument original = openData(file);
        const std::vector<PageAnnotations> before = annotationsOf(original);
        const std::vector<PageAnnotations> after = annotationsOf(copy);
        ASSERT_EQ(after[0].values.size(), 1);
        EXPECT_TRUE(after[0].values[0] == before[0].values[0]);
    }
}

} // namespace
} // namespace kestrin
