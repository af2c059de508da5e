/*
 * Creates, edits, removes and lists annotations on PDF pages and checks that they read back the
 * same, both in memory and after a save. Most tests start from a one-page blank document, change
 * it through annotation handles and compare values, some of them again on the copy that the
 * fixture saves and reopens. The others build a PDF from raw objects, write it to the fixture's
 * temporary directory and open it, because they need entries such as dangling references or
 * unnumbered dictionaries. A single table of keys and values feeds both the save test and the test
 * that reads many keys at once. The bulk calls are checked against their one-at-a-time
 * counterparts, so a change to one path has to be matched in the other.
 */
#include <gtest/gtest.h>

#include "pdf/PdfAnnotation.h"
#include "pdf/PdfDocument.h"
#include "pdf/PdfPage.h"
#include "pdf/PdfTestFiles.h"

#include <QTemporaryDir>

using namespace kestrin;

namespace {

// One key with the value that must compare equal when read back. The table spells keys with a
// leading slash while other tests leave it out, and both spellings must reach the same entry.
struct KeyCase {
    const char* key;
    PdfValue value;
};

// Every key the annotation bridge writes or reads, with values of the forms it uses.
std::vector<KeyCase> bridgeKeys() {
    // U+FFFC has no code in PDFDocEncoding, so this text can only be stored as a Unicode string.
    // It also carries line breaks, quotes and braces that must come back unchanged.
    const QString contents = QString::fromUtf16(u"Door D-12\n\uFFFCKestrin:\n{\"kind\":\"rectangle\",\"w\":0.3}");
    // The order of rows matters: the save test picks out /Contents by its index, 7, counting /Rect
    // as 0. Reals such as 0.3 have no exact binary form, yet must still compare equal after being
    // written and read.
    return {
        {"/Rect", PdfValue::numbers({100.5, 200.25, 300, 412.125})},
        {"/F", PdfValue::integer(132)},
        {"/C", PdfValue::numbers({1, 0.5, 0})},
        {"/IC", PdfValue::numbers({0.2, 0.4, 0.6})},
        {"/BS", PdfValue::dictionary({{"W", PdfValue::real(1.5)},
                                      {"S", PdfValue::name("D")},
                                      {"D", PdfValue::numbers({6, 4})}})},
        {"/BE", PdfValue::dictionary({{"S", PdfValue::name("C")}, {"I", PdfValue::real(2)}})},
        {"/T", PdfValue::text(QString::fromUtf16(u"\u00C5sa \u00D6berg"))},
        {"/Contents", PdfValue::text(contents)},
        {"/M", PdfValue::string("D:20240305143000Z")},
        {"/NM", PdfValue::text(QStringLiteral("6F1D2C3B-4A59-4E6F-8A7B-9C0D1E2F3A4B"))},
        {"/L", PdfValue::numbers({110, 210, 150.75, 260})},
        {"/LE", PdfValue::array({PdfValue::name("OpenArrow"), PdfValue::name("None")})},
        {"/QuadPoints", PdfValue::numbers({10, 40, 90, 40, 10, 20, 90, 20})},
        {"/InkList", PdfValue::array({PdfValue::numbers({1, 2, 3, 4.5}), PdfValue::numbers({7, 8, 9, 10, 11, 12})})},
        {"/Vertices", PdfValue::numbers({0, 0, 100, 0, 100, 50.5})},
        {"/CL", PdfValue::numbers({10, 10, 30, 40, 60, 40})},
        {"/IT", PdfValue::name("PolygonCloud")},
        {"/Subj", PdfValue::text(QString::fromUtf16(u"Fl\u00E4che"))},
        {"/CreationDate", PdfValue::string("D:20240101000000Z")},
        {"/CA", PdfValue::real(0.3)},
        {"/DA", PdfValue::string("/Helv 12 Tf 0 0 1 rg")},
        {"/Q", PdfValue::integer(0)},
    };
}

// gtest builds a new fixture for each test, so each has its own directory and the file names used
// in one test cannot collide with those of another.
class PdfAnnotationTest : public ::testing::Test {
protected:
    // Deletes the directory and the files in it when the fixture is destroyed.
    QTemporaryDir dir;
    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }

    // The blank document has exactly one page, which is why the tests go straight to page(0).
    static PdfDocument blank() {
        std::optional<PdfDocument> doc = PdfDocument::createBlank();
        EXPECT_TRUE(doc);
        return *doc;
    }
    // Saves and opens the saved file again.
    PdfDocument roundTrip(const PdfDocument& doc) const {
        // The file name is fixed, so a second call within one test would write to the same file
        // that the first call's document was opened from. A test needing two saved files must name
        // one itself, as the gc.pdf test does.
        QString reason;
        EXPECT_TRUE(doc.save(path("round.pdf"), &reason)) << reason.toStdString();
        std::optional<PdfDocument> reopened = PdfDocument::open(path("round.pdf"), &reason);
        EXPECT_TRUE(reopened) << reason.toStdString();
        return *reopened;
    }
};

} // namespace

TEST_F(PdfAnnotationTest, EveryBridgeKeySurvivesASavedFile) {
    PdfDocument doc = blank();
    std::optional<PdfAnnotation> annot = doc.page(0)->createAnnotation("Square");
    ASSERT_TRUE(annot);
    for (const KeyCase& c : bridgeKeys()) {
        QString reason;
        EXPECT_TRUE(annot->setValue(c.key, c.value, &reason)) << c.key << ": " << reason.toStdString();
        // Reading back before the save tells a value lost by setValue() apart from one lost in
        // writing or parsing the file.
        EXPECT_EQ(annot->value(c.key), c.value) << c.key << " before saving";
    }
    // Taken before the save and compared after reopening: saving must not renumber objects, or a
    // kept number would point at something else.
    const int number = annot->objectNumber();

    PdfDocument reopened = roundTrip(doc);
    std::vector<PdfAnnotation> annots = reopened.page(0)->annotations();
    ASSERT_EQ(annots.size(), 1u);
    EXPECT_EQ(annots[0].objectNumber(), number);
    EXPECT_EQ(annots[0].subtype(), "Square");
    for (const KeyCase& c : bridgeKeys()) {
        EXPECT_EQ(annots[0].value(c.key), c.value) << c.key;
    }
    // Compares the decoded text as well as the stored value. Index 7 is the /Contents row of the
    // table.
    EXPECT_EQ(annots[0].value("/Contents")->toText(), bridgeKeys()[7].value.toText());
}

// The subtype may be given with or without its slash, as "/Ink" here and "Square" elsewhere, and
// reads back without it. An empty subtype creates nothing.
TEST_F(PdfAnnotationTest, NewAnnotationsCarryOnlyTypeSubtypeAndPage) {
    PdfDocument doc = blank();
    std::optional<PdfAnnotation> annot = doc.page(0)->createAnnotation("/Ink");
    ASSERT_TRUE(annot);
    QList<QByteArray> keys = annot->keys();
    // Sorted because this test is about which keys exist, not the order in which keys() lists
    // them.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (QList<QByteArray>{"P", "Subtype", "Type"}));
    EXPECT_EQ(annot->subtype(), "Ink");
    // A created annotation is an object of its own with a positive number, whereas a dictionary
    // written directly into /Annots reports 0.
    EXPECT_GT(annot->objectNumber(), 0);
    EXPECT_FALSE(annot->value("F"));
    EXPECT_FALSE(doc.page(0)->createAnnotation(""));
}

TEST_F(PdfAnnotationTest, RefusesValuesThatWouldCorruptTheFile) {
    PdfDocument doc = blank();
    PdfAnnotation annot = *doc.page(0)->createAnnotation("Square");
    // Infinity and NaN have no form as a PDF number, and one NaN spoils the whole array although
    // its first element, 1, is fine. 1e39 lies above the largest single-precision value, about
    // 3.4e38. The reference names an object the document does not have. The name holds a zero
    // byte, which PDF names may not contain; its length of 3 is given explicitly because the
    // literal would otherwise end at that byte.
    const PdfValue refused[] = {
        PdfValue::real(std::numeric_limits<double>::infinity()),
        PdfValue::numbers({1, std::numeric_limits<double>::quiet_NaN()}),
        PdfValue::real(1e39),  // beyond single precision
        PdfValue::reference(999999),
        PdfValue::name(QByteArray("a\0b", 3)),
    };
    for (const PdfValue& v : refused) {
        QString reason;
        EXPECT_FALSE(annot.setValue("Rect", v, &reason));
        EXPECT_FALSE(reason.isEmpty());
        // A refused value must leave no trace: the key stays absent rather than holding a partial
        // or substituted value.
        EXPECT_FALSE(annot.value("Rect"));
    }
    EXPECT_FALSE(annot.setValue("", PdfValue::integer(1)));
    // Removing a key that is not there counts as success, since the result asked for already
    // holds.
    EXPECT_TRUE(annot.removeValue("NotThere"));
}

TEST_F(PdfAnnotationTest, RemovesAndAddsBackKeepingIdentity) {
    PdfDocument doc = blank();
    PdfPage page = *doc.page(0);
    PdfAnnotation first = *page.createAnnotation("Square");
    PdfAnnotation second = *page.createAnnotation("Circle");
    PdfAnnotation popup = *page.createAnnotation("Popup");
    // This reference is what ties the two together: removing the circle follows it and takes the
    // popup off the page as well, so three annotations become one.
    second.setValue("Popup", PdfValue::reference(popup.objectNumber()));
    ASSERT_EQ(page.annotations().size(), 3u);
    EXPECT_EQ(page.annotations()[1], second);
    EXPECT_FALSE(first == second);

    // The popup belongs to its parent and goes with it.
    EXPECT_TRUE(page.removeAnnotation(second));
    EXPECT_EQ(page.annotations(), std::vector<PdfAnnotation>{first});
    EXPECT_FALSE(page.removeAnnotation(second));

    // A removed handle stays usable and can be put back once; a second add is refused, so the page
    // cannot list it twice. It goes to the end of the list, and its popup does not return with it.
    EXPECT_TRUE(page.addAnnotation(second));
    EXPECT_FALSE(page.addAnnotation(second));
    EXPECT_EQ(page.annotations(), (std::vector<PdfAnnotation>{first, second}));

    // Handles are bound to their document: another document neither adopts nor removes them.
    PdfDocument other = blank();
    EXPECT_FALSE(other.page(0)->addAnnotation(first));
    EXPECT_FALSE(other.page(0)->removeAnnotation(first));
}

TEST_F(PdfAnnotationTest, RemovedAnnotationsAreLeftOutOfTheFile) {
    PdfDocument doc = blank();
    PdfPage page = *doc.page(0);
    PdfAnnotation kept = *page.createAnnotation("Square");
    PdfAnnotation dropped = *page.createAnnotation("Square");
    kept.setValue("Contents", PdfValue::text(QStringLiteral("kept-marker")));
    dropped.setValue("Contents", PdfValue::text(QStringLiteral("dropped-marker")));
    page.removeAnnotation(dropped);

    ASSERT_TRUE(doc.save(path("gc.pdf")));
    // Streams are inflated before the search because text inside a compressed one would not match,
    // and the check for the dropped marker would then pass without proving anything.
    const QByteArray bytes = pdftest::withStreamsInflated(pdftest::readFile(path("gc.pdf")));
    EXPECT_TRUE(bytes.contains("kept-marker"));
    EXPECT_FALSE(bytes.contains("dropped-marker"));
    // The document goes on working after the save, with the same identities.
    EXPECT_EQ(page.annotations(), std::vector<PdfAnnotation>{kept});
    // Editing after the save and then saving again shows that leaving out the dropped object
    // disturbed neither the live handle nor its number.
    EXPECT_TRUE(kept.setValue("F", PdfValue::integer(4)));
    EXPECT_EQ(roundTrip(doc).page(0)->annotations()[0].objectNumber(), kept.objectNumber());
}

TEST_F(PdfAnnotationTest, ListsForeignAnnotationsInFileOrder) {
    // A link, a direct (unnumbered) dictionary, a dangling reference, a non-dictionary entry and a widget.
    const QByteArray file = pdftest::textPage(
        "", "/Annots [6 0 R << /Type /Annot /Subtype /Text /Rect [1 2 3 4] >> 99 0 R 42 7 0 R]",
        {"<< /Type /Annot /Subtype /Link /Rect [10 10 50 50] /Border [0 0 0] >>",
         "<< /Type /Annot /Subtype /Widget /FT /Btn /Rect [60 60 90 90] /T (box) >>"});
    // The extra objects passed to textPage() are numbered from 6, so the link is 6 0 R and the
    // widget 7 0 R. Inserting one before them would shift the references in /Annots.
    ASSERT_TRUE(pdftest::writeFile(path("foreign.pdf"), file));
    std::optional<PdfDocument> doc = PdfDocument::open(path("foreign.pdf"));
    ASSERT_TRUE(doc);
    std::vector<PdfAnnotation> annots = doc->page(0)->annotations();
    // Five entries give three annotations: 99 0 R and the number 42 are skipped without ending the
    // list, and the widget after them is still found.
    ASSERT_EQ(annots.size(), 3u);
    EXPECT_EQ(annots[0].subtype(), "Link");
    EXPECT_EQ(annots[0].objectNumber(), 6);
    EXPECT_EQ(annots[1].subtype(), "Text");
    EXPECT_EQ(annots[1].objectNumber(), 0);
    EXPECT_EQ(annots[1].value("Rect"), PdfValue::numbers({1, 2, 3, 4}));
    EXPECT_EQ(annots[2].subtype(), "Widget");
    EXPECT_EQ(annots[2].value("T")->toText(), QStringLiteral("box"));
}

// Reading the whole list at once under one lock gives what listing and reading each one by one
// gives: the same entries in order (a repeated one twice; a dangling reference and a number left
// out) with the same values, a direct dictionary's included. A long list is read into heap made
// ready for it beforehand.
TEST_F(PdfAnnotationTest, ReadingEveryAnnotationAtOnceIsListingAndReadingEach) {
    // Each copy yields four annotations: object 6, the direct dictionary, object 7 and object 6
    // again. The trailing space keeps the last R apart from the first token of the next copy.
    const QByteArray entries = "6 0 R << /Type /Annot /Subtype /Square /Rect [1 2 3 4] /C [1 0 0] /BS << /W 2 >> >> "
                               "99 0 R 42 7 0 R 6 0 R ";
    // One copy gives 4 annotations and forty give 160, covering both a short and a long list.
    for (const int copies : {1, 40}) {
        SCOPED_TRACE(copies);
        const QByteArray file = pdftest::textPage(
            "", "/Annots [" + entries.repeated(copies) + "]",
            {"<< /Type /Annot /Subtype /Line /Rect [10 10 50 50] /L [10 10 50 50] /LE [/OpenArrow /None] "
             "/T (Ann) /NM (line-1) /Contents (text) /F 4 >>",
             "<< /Type /Annot /Subtype /Widget /FT /Btn /Rect [60 60 90 90] /T (box) >>"});
        ASSERT_TRUE(pdftest::writeFile(path("all-at-once.pdf"), file));
        std::optional<PdfDocument> doc = PdfDocument::open(path("all-at-once.pdf"));
        ASSERT_TRUE(doc);
        const PdfPage page = *doc->page(0);
        // The checks below use positions in this list: 0 is BS, 5 is LE and 9 is Subtype. Missing
        // is in no dictionary and must read as absent without shifting the values after it.
        const std::vector<const char*> keys = {"BS", "C",    "Contents", "F",       "L", "LE",
                                               "Missing", "NM", "Rect",     "Subtype", "T"};

        std::vector<PdfAnnotation> listed;
        std::vector<std::vector<std::optional<PdfValue>>> read;
        page.forEachAnnotation(keys, [&](PdfAnnotation annotation, std::vector<std::optional<PdfValue>> values) {
            listed.push_back(std::move(annotation));
            read.push_back(std::move(values));
        });

        const std::vector<PdfAnnotation> expected = page.annotations();
        ASSERT_EQ(expected.size(), 4u * std::size_t(copies));
        EXPECT_EQ(listed, expected);
        ASSERT_EQ(read.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(read[i], expected[i].values(keys)) << i;
            // Compared with value() too, so a mistake shared by forEachAnnotation() and values()
            // would still show.
            EXPECT_EQ(read[i][9], expected[i].value("Subtype")) << i;
        }
        // Entry 1 is the direct dictionary, the only one with a /BS, so this proves that values of
        // unnumbered annotations are read.
        EXPECT_EQ(read[1][0], PdfValue::dictionary({{"W", PdfValue::integer(2)}}));
        EXPECT_EQ(read[0][5], PdfValue::array({PdfValue::name("OpenArrow"), PdfValue::name("None")}));
    }
}

TEST_F(PdfAnnotationTest, ReadsNestedDictionariesAsReferencesOnly) {
    PdfDocument doc = blank();
    PdfAnnotation annot = *doc.page(0)->createAnnotation("Square");
    // /P points at the page: the value is the page's dictionary, whose /Parent stays a reference.
    std::optional<PdfValue> page = annot.value("P");
    ASSERT_TRUE(page && page->toDictionary());
    EXPECT_EQ(page->member("Type")->toName(), QByteArray("Page"));
    // Following this reference while reading would lead from the page to its parent, on to the
    // parent's /Kids and back to the page without end. Stopping at references keeps the value
    // finite.
    EXPECT_TRUE(page->member("Parent")->toReference());
    // resolve() takes the one step on request. The parent is the page tree, whose /Count is 1 for
    // the blank document.
    const PdfValue parent = doc.resolve(*page->member("Parent")).value();
    EXPECT_EQ(parent.member("Count")->toInteger(), 1);
}

// values() reads several keys in one pass: each must be exactly what value() reads, absent for a
// missing key and for a null one, and a key the dictionary lacks must not take a neighbour's.
TEST_F(PdfAnnotationTest, ManyValuesAtOnceAreEachValue) {
    PdfDocument doc = blank();
    std::optional<PdfAnnotation> annot = doc.page(0)->createAnnotation("/Square");
    ASSERT_TRUE(annot);
    for (const KeyCase& c : bridgeKeys()) {
        ASSERT_TRUE(annot->setValue(c.key, c.value)) << c.key;
    }
    ASSERT_TRUE(annot->setValue("/T", PdfValue()));  // null: absent
    // The absent keys are placed to catch a slip to a neighbour: Missing sorts between /M and /NM,
    // and Z after everything the dictionary holds. T is there to show that a key set to null reads
    // as absent.
    const std::vector<const char*> keys = {"BE", "BS", "C", "Contents", "F", "IC", "Missing", "P", "Rect", "T", "Z"};
    const std::vector<std::optional<PdfValue>> values = annot->values(keys);
    ASSERT_EQ(values.size(), keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(values[i], annot->value(keys[i])) << keys[i];
    }
    // The loop alone would pass if both ways of reading returned nothing, so these positions (BE,
    // BS, P and Rect) must hold values, and those of Missing, T and Z must not.
    EXPECT_TRUE(values[0] && values[1] && values[7] && values[8]);
    EXPECT_FALSE(values[6] || values[9] || values[10]);
}

// has() answers as value() does for every form a key may take: direct values and null,
// dictionaries naming a stream or nothing, references to a stream, a dictionary, null and
// nothing at all.
TEST_F(PdfAnnotationTest, HasAnswersWhetherValueReadsOne) {
    // The annotation is object 6, the form stream 7, the dictionary 8 and the null 9, while 99
    // does not exist. PDF treats a reference to a missing object as null, so /Dangling and /Null
    // must both answer false.
    const QByteArray file = pdftest::textPage(
        "", "/Annots [6 0 R]",
        {"<< /Type /Annot /Subtype /Square /Rect [1 2 3 4] /F 4 /Z null /AP << /N 7 0 R >> "
         "/APX << /N 99 0 R >> /Stream 7 0 R /Dict 8 0 R /Null 9 0 R /Dangling 99 0 R /Empty << >> >>",
         pdftest::stream("/Type /XObject /Subtype /Form /BBox [0 0 2 2]", "0 0 m"), "<< /A 1 >>", "null"});
    ASSERT_TRUE(pdftest::writeFile(path("has.pdf"), file));
    std::optional<PdfDocument> doc = PdfDocument::open(path("has.pdf"));
    ASSERT_TRUE(doc);
    const std::vector<PdfAnnotation> annots = doc->page(0)->annotations();
    ASSERT_EQ(annots.size(), 1u);
    // Only the key's own value counts: APX is present although the /N inside it leads nowhere, and
    // an empty dictionary is still a value.
    const struct {
        const char* key;
        bool has;
    } cases[] = {{"Rect", true},      {"/F", true},     {"Z", false},      {"AP", true},
                 {"APX", true},       {"Stream", true}, {"Dict", true},    {"Null", false},
                 {"Dangling", false}, {"Empty", true},  {"Missing", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(annots[0].has(c.key), c.has) << c.key;
        // Ties has() to value() directly, so the two cannot drift apart even if the expected
        // column is edited.
        EXPECT_EQ(annots[0].has(c.key), annots[0].value(c.key).has_value()) << c.key;
    }
}

// A batch of edits writes what setting and removing its keys one by one writes, in the same
// order: names MuPDF knows by heart and others, nested values, a key set twice, removals of
// keys there and not there; an edit that cannot be written is left out and the rest still go in.
TEST_F(PdfAnnotationTest, EditsAtOnceWriteWhatEditsOneByOneWrite) {
    struct Step {
        const char* key;
        std::optional<PdfValue> value; // absent: removed
        bool writable = true;
    };
    // Traced through: /Border is set and then removed, /BE and /KestrinGone are removed without
    // ever being there, /Rect ends as 5 6 7 8, and /C and the empty key are refused. That leaves
    // Rect, NM, KestrinNote, BS, Contents and F beside the three keys each new annotation has,
    // nine in all.
    const Step steps[] = {
        {"/Rect", PdfValue::numbers({1, 2, 30, 40.5})},
        {"/Border", PdfValue::numbers({0, 0, 1})},
        {"NM", PdfValue::text(QStringLiteral("6F1D2C3B-4A59-4E6F-8A7B-9C0D1E2F3A4B"))},
        {"/KestrinNote", PdfValue::string("not a name MuPDF knows")},
        {"/BS",
         PdfValue::dictionary(
             {{"W", PdfValue::real(2)}, {"S", PdfValue::name("D")}, {"D", PdfValue::numbers({6, 4})}})},
        {"/Border", std::nullopt},
        {"/BE", std::nullopt},
        {"/KestrinGone", std::nullopt},
        {"/C", PdfValue::numbers({1, std::numeric_limits<double>::quiet_NaN(), 0}), false},
        {"", PdfValue::integer(1), false},
        {"/Rect", PdfValue::numbers({5, 6, 7, 8})},
        {"/Contents", PdfValue::text(QString::fromUtf16(u"Door D-12\n\uFFFCKestrin:\n{}"))},
        {"/F", PdfValue::integer(4)},
    };
    PdfDocument doc = blank();
    PdfPage page = *doc.page(0);
    PdfAnnotation oneByOne = *page.createAnnotation("Square");
    PdfKeyEdits edits;
    // The same steps go to a live annotation at once and into a batch that touches nothing until
    // it is applied.
    for (const Step& step : steps) {
        if (step.value) {
            EXPECT_EQ(oneByOne.setValue(step.key, *step.value), step.writable) << step.key;
            edits.set(step.key, *step.value);
        } else {
            EXPECT_TRUE(oneByOne.removeValue(step.key)) << step.key;
            edits.remove(step.key);
        }
    }
    PdfAnnotation atOnce = *page.createAnnotation("Square");
    QString reason;
    // False means that at least one edit was left out, not that nothing was written: the other
    // edits are in place, as the comparison below shows.
    EXPECT_FALSE(atOnce.edit(edits, &reason));
    EXPECT_FALSE(reason.isEmpty());
    // The batch with its two unwritable edits does not stop creation; the annotation comes back
    // with the remaining keys set.
    std::optional<PdfAnnotation> created = page.createAnnotation("Square", edits);
    ASSERT_TRUE(created);

    // Kept in the order keys() returns, because the batch results must match that order too. Only
    // the copy is sorted, for the comparison with the literal list.
    const QList<QByteArray> keys = oneByOne.keys();
    QList<QByteArray> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (QList<QByteArray>{"BS", "Contents", "F", "KestrinNote", "NM", "P", "Rect", "Subtype",
                                         "Type"}));
    for (const PdfAnnotation& a : {atOnce, *created}) {
        EXPECT_EQ(a.keys(), keys);
        for (const QByteArray& key : keys) {
            // /P reads as the dictionary of the page rather than an edited value, so only its
            // place among the keys is compared.
            if (key != "P") {
                EXPECT_EQ(a.value(key), oneByOne.value(key)) << key.constData();
            }
        }
    }
    // Written into the file as they read.
    PdfDocument reopened = roundTrip(doc);
    const std::vector<PdfAnnotation> saved = reopened.page(0)->annotations();
    // The page holds the annotation edited step by step, the one edited by the batch and the one
    // created with it, in that order. Index 2 is therefore the created one, and its key order must
    // survive the save as well.
    ASSERT_EQ(saved.size(), 3u);
    EXPECT_EQ(saved[2].keys(), keys);
    EXPECT_EQ(saved[2].value("BS"), oneByOne.value("BS"));
    EXPECT_EQ(saved[2].value("NM"), oneByOne.value("NM"));
}
