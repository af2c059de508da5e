/*
 * Tests the compact PDF writer by building small files by hand, saving them and reading the result
 * with MuPDF, qpdf and poppler. The first tests go through PdfDocument and check that awkward
 * values, object numbers and repeated saves come out the same. The later ones call the writer
 * directly on MuPDF documents, edit some objects in between, and check which object streams and
 * plain streams are carried over unchanged and which are written anew. The hand-built files depend
 * on fixed object numbers, so the position of an entry in an object list is part of the test.
 */
#include <gtest/gtest.h>

#include "pdf/PdfDocument.h"
#include "pdf/PdfPage.h"
#include "pdf/PdfTestFiles.h"
#include "pdf/detail/PdfCompactWriter.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <cstring>
#include <functional>
#include <map>
#include <unistd.h>

using namespace kestrin;

namespace {

// Output of a program that ran to a clean exit; absent otherwise (or when it is not installed).
std::optional<QByteArray> output(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    // waitForFinished also returns false for a program that could not be started, so a missing
    // tool and one still running after 60 seconds end the same way. The exit code has a meaning
    // only after a normal exit, hence the order. qpdf exits with a nonzero code for warnings too,
    // so these count as failures.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        return std::nullopt;
    }
    return process.readAllStandardOutput();
}

// Gives object `num` of a file from pdftest::buildPdf the generation `gen` (one digit), in its
// header and in its cross-reference entry, which keep their lengths.
QByteArray withGeneration(QByteArray file, int num, int gen) {
    // The line break in front keeps a search for object 9 from stopping at "19 0 obj".
    const QByteArray header = "\n" + QByteArray::number(num) + " 0 obj\n";
    const qsizetype at = file.indexOf(header);
    file.replace(at, header.size(), "\n" + QByteArray::number(num) + " " + QByteArray::number(gen) + " obj\n");
    // The table is found by its entry for object 0; adding 1 steps over the line break that was
    // part of the search.
    const qsizetype table = file.indexOf("\n0000000000 65535 f \n") + 1;
    // A cross-reference entry takes 20 bytes: ten digits of offset, a space, five digits of
    // generation, a space, the type and the line end. For object 9 the entry starts 180 bytes into
    // the table and its generation 11 bytes later, so "00000" becomes "00002" and no offset moves.
    const qsizetype entry = table + 20 * num;
    file.replace(entry + 11, 5, QByteArray::number(gen).rightJustified(5, '0'));
    return file;
}

// One test object: the name labels a failure, and the object is the body that goes between "obj"
// and "endobj".
struct Tricky {
    const char* name;
    QByteArray object;
};

// Objects 6 to 19 of the test file, each reached from the page's /PieceInfo. Object 9 is
// given generation 2, object 19's /Length is object 20, and object 21 is reached by nothing.
const std::vector<Tricky>& trickyObjects() {
    // The position in this list decides the object number, the first being 6. Some bodies name
    // numbers outright (6, 7, 9 and 20), so inserting or removing an entry means adjusting those,
    // kLengthHolder, the /Info reference and the generation given to object 9.
    static const std::vector<Tricky> objects = {
        {"empty names", "<< / 1 /A [/ / /x / (after)] /B / >>"},
        {"names with delimiters and #", "[/a#20b /c#23d /e#2Ff /#28#29#5B#5D#3C#3E#7B#7D#25 /caf#C3#A9 /tab#09]"},
        {"strings with parens, backslash, CR, LF", "[(a\\(b\\)c\\\\d\\re\\nf) (\\() (\\)) (\\r\\n) (\\r\\r\\n\\n)]"},
        {"strings with NUL and high bytes, generation 2", "[<00> <0D0A0D> <00FF80A0282900> <FFFEFDFC> ()]"},
        {"UTF-16 with CJK and emoji", "<FEFF65E5672C8A9E0020D83DDE000028005C0029000D000A>"},
        {"PDFDocEncoding text", "(caf\\351 \\(draft\\) 1\\\\2)"},
        {"reals", "[0.1 -3.75 123456.7 0.0000153 16777216.0 .5 -.25 3.14159265358979]"},
        {"integers", "[0 -1 2147483647 -2147483648 007]"},
        {"booleans and null", "[true false null]"},
        {"nested arrays and dictionaries",
         "<< /A [[[1 [2 << /B << /C [() <>] >> /D <<>> >>]]]] /E [] /F [[]] /G << /H << /I [true] >> >> >>"},
        {"tokens that would run together", "[1 2 3 /N 4 (s) 5 true false null 6 0 R 7 0 R /M[]<<>>]"},
        {"a reference to generation 2", "[9 2 R]"},
        {"a stream", pdftest::stream("/Type /XObject /Subtype /Form /BBox [0 0 10 10]", "0 0 1 rg 0 0 10 10 re f")},
        {"a stream with its /Length in another object", "<< /Length 20 0 R >>\nstream\nq 1 0 0 RG Q\nendstream"},
    };
    return objects;
}

// Five fixed objects come first: catalog, page tree, page, font and page content.
constexpr int kFirstTricky = 6;
// The 14 tricky objects take numbers 6 to 19, so the next object added is 20.
constexpr int kLengthHolder = 20;

// What poppler shows of the document information.
const QByteArray kTitle = "<FEFF65E5672C8A9E0020D83DDE00>";  // 日本語 😀
// Without the PDF escapes this reads: Paren (x) back\slash.
const QByteArray kAuthor = "(Paren \\(x\\) back\\\\slash)";
// Octal 351 is byte E9, the letter é in PDFDocEncoding.
const QByteArray kSubject = "(caf\\351)";

// Builds the source file in number order. The page is object 3 but needs the references collected
// for all tricky objects, so its place is held by an empty string and filled after the loop.
QByteArray trickyFile() {
    QByteArray piece = "/PieceInfo <<";
    std::vector<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "",  // the page, below
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        pdftest::stream("", "BT /F1 24 Tf 72 700 Td (Hello \\(World\\)) Tj ET"),
    };
    for (std::size_t i = 0; i < trickyObjects().size(); ++i) {
        const int num = int(i) + kFirstTricky;
        // The reference must carry the same generation that withGeneration later writes into the
        // header and table of object 9.
        piece += " /K" + QByteArray::number(num) + " " + QByteArray::number(num) + (num == 9 ? " 2 R" : " 0 R");
        objects.push_back(trickyObjects()[i].object);
    }
    objects[2] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >> "
                 "/Contents 5 0 R " + piece + " >> >>";
    objects.push_back("12");  // the length of "q 1 0 0 RG Q"
    objects.push_back("(unreachable-marker)");
    objects.push_back("<< /Title " + kTitle + " /Author " + kAuthor + " /Subject " + kSubject + " >>");
    // The information dictionary is object 22: five fixed objects, 14 tricky ones, the length, the
    // unreachable string and then this one.
    return withGeneration(pdftest::buildPdf(objects, "/Info 22 0 R"), 9, 2);
}

} // namespace

class PdfCompactWriterTest : public ::testing::Test {
protected:
    // The fixture is created anew for each test, so equal file names in different tests do not
    // meet.
    QString path(const char* name) const { return m_dir.filePath(QString::fromUtf8(name)); }
    QTemporaryDir m_dir;
};

// Every kind of value a file can hold reads back the same, under its own number, after a save;
// what nothing reaches is left out, and a /Length held elsewhere is written in place.
TEST_F(PdfCompactWriterTest, TrickyObjectsReadBackTheSame) {
    ASSERT_TRUE(pdftest::writeFile(path("source.pdf"), trickyFile()));
    std::optional<PdfDocument> source = PdfDocument::open(path("source.pdf"));
    ASSERT_TRUE(source);
    QString reason;
    ASSERT_TRUE(source->save(path("saved.pdf"), &reason)) << reason.toStdString();
    std::optional<PdfDocument> saved = PdfDocument::open(path("saved.pdf"));
    ASSERT_TRUE(saved);

    for (std::size_t i = 0; i < trickyObjects().size(); ++i) {
        SCOPED_TRACE(trickyObjects()[i].name);
        // The same reference is resolved in both documents, so an object that was renumbered by
        // the save would fail here.
        const PdfValue ref = PdfValue::reference(int(i) + kFirstTricky);
        std::optional<PdfValue> before = source->resolve(ref);
        std::optional<PdfValue> after = saved->resolve(ref);
        ASSERT_TRUE(before && after);
        // Streams are compared by data and by dictionary apart from /Length, which may
        // legitimately change form: object 19 has a reference to object 20 before the save and the
        // number 12 after it.
        if (const std::optional<QByteArray> data = source->streamData(ref)) {
            EXPECT_EQ(saved->streamData(ref), data);
            PdfDictionary beforeKeys = *before->toDictionary();
            PdfDictionary afterKeys = *after->toDictionary();
            // The length must be a number in the dictionary itself and equal the size of the
            // decoded data, so these short streams are expected to be stored without compression.
            EXPECT_EQ(afterKeys["Length"].toInteger(), qint64(saved->streamData(ref)->size()));
            beforeKeys.erase("Length");
            afterKeys.erase("Length");
            EXPECT_EQ(PdfValue::dictionary(afterKeys), PdfValue::dictionary(beforeKeys));
        } else {
            EXPECT_EQ(*after, *before);
        }
    }
    // Object 9 holds bytes that text handling could damage. The size 7 is given because the string
    // starts with a zero byte, where a length taken from the C string would end at once.
    EXPECT_EQ(saved->resolve(PdfValue::reference(kFirstTricky + 3))->toArray()->at(2).toBytes(),
              QByteArray("\x00\xFF\x80\xA0\x28\x29\x00", 7));
    // Object 10 is UTF-16 after its byte order mark. D83D DE00 is a surrogate pair and must become
    // the one character U+1F600; the parentheses, backslash, CR and LF after it must come through
    // unescaped.
    EXPECT_EQ(saved->resolve(PdfValue::reference(kFirstTricky + 4))->toText(),
              QString::fromUtf8("\u65E5\u672C\u8A9E \U0001F600(\\)\r\n"));
    // Their numbers may now hold the file's own streams.
    const std::optional<PdfValue> lengthHolder = saved->resolve(PdfValue::reference(kLengthHolder));
    EXPECT_FALSE(lengthHolder && lengthHolder->toInteger());
    const QByteArray bytes = pdftest::readFile(path("saved.pdf"));
    // Objects inside a deflated object stream are not visible in the raw bytes, so the search
    // needs the inflated form. The same search in the source file shows that the marker can be
    // found where it exists.
    EXPECT_FALSE(pdftest::withStreamsInflated(bytes).contains("unreachable-marker"));
    EXPECT_TRUE(pdftest::withStreamsInflated(pdftest::readFile(path("source.pdf"))).contains("unreachable-marker"));
    EXPECT_TRUE(bytes.startsWith("%PDF-1.7\n"));
    EXPECT_TRUE(bytes.contains("\n9 2 obj\n"));  // not in an object stream: those hold generation 0 only
    EXPECT_TRUE(bytes.contains("/Type/ObjStm"));
    EXPECT_TRUE(bytes.contains("/Type/XRef"));
}

// qpdf finds nothing wrong, and poppler reads the text, the page and the document information
// as MuPDF does.
TEST_F(PdfCompactWriterTest, OtherReadersReadTheSavedFile) {
    ASSERT_TRUE(pdftest::writeFile(path("source.pdf"), trickyFile()));
    ASSERT_TRUE(PdfDocument::open(path("source.pdf"))->save(path("saved.pdf")));
    const QString saved = path("saved.pdf");

    const std::optional<QByteArray> check = output(QStringLiteral("qpdf"), {QStringLiteral("--check"), saved});
    // A missing tool fails the test instead of skipping it.
    ASSERT_TRUE(check) << "qpdf --check failed or is not installed (scripts/install-deps installs it)";
    EXPECT_TRUE(check->contains("No syntax or stream encoding errors")) << check->toStdString();

    // The dash makes pdftotext write to standard output, where output() collects it.
    const std::optional<QByteArray> text = output(QStringLiteral("pdftotext"), {saved, QStringLiteral("-")});
    ASSERT_TRUE(text) << "pdftotext failed or is not installed";
    EXPECT_TRUE(text->contains("Hello (World)")) << text->toStdString();

    const std::optional<QByteArray> info =
        output(QStringLiteral("pdfinfo"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), saved});
    ASSERT_TRUE(info);
    // pdfinfo pads its labels to 17 columns, so the blanks are part of the expected text.
    EXPECT_TRUE(info->contains(QString::fromUtf8("Title:           \u65E5\u672C\u8A9E \U0001F600\n").toUtf8()))
        << info->toStdString();
    EXPECT_TRUE(info->contains("Author:          Paren (x) back\\slash\n")) << info->toStdString();
    EXPECT_TRUE(info->contains(QString::fromUtf8("Subject:         caf\u00E9\n").toUtf8())) << info->toStdString();
    EXPECT_TRUE(info->contains("Pages:           1\n"));
    EXPECT_TRUE(info->contains("PDF version:     1.7\n"));
}

// Numbers stay where they are, so a saved file written again is the same file, and a document
// saved twice gives the same size.
TEST_F(PdfCompactWriterTest, SavingAgainWritesTheSameFile) {
    ASSERT_TRUE(pdftest::writeFile(path("source.pdf"), trickyFile()));
    std::optional<PdfDocument> source = PdfDocument::open(path("source.pdf"));
    // Both files come from the same open document, so this also shows that the first save leaves
    // the document fit for a second one.
    ASSERT_TRUE(source && source->save(path("first.pdf")) && source->save(path("second.pdf")));
    EXPECT_EQ(QFileInfo(path("second.pdf")).size(), QFileInfo(path("first.pdf")).size());

    std::optional<PdfDocument> reopened = PdfDocument::open(path("first.pdf"));
    ASSERT_TRUE(reopened && reopened->save(path("again.pdf")));
    // Compared inside EXPECT_TRUE so that a failure does not print two whole PDF files.
    EXPECT_TRUE(pdftest::readFile(path("again.pdf")) == pdftest::readFile(path("first.pdf")));
}

namespace {

constexpr int kValues = 400;  // objects 4 to 403: more than two object streams' worth

// A page whose /PieceInfo reaches kValues small dictionaries, each with a text marker.
QByteArray manyValuesFile() {
    // The page reaches the values through a /PieceInfo dictionary held directly in the page
    // object, so changing a key there changes the page itself. The marker of object 300 is
    // (value-300), which lets a search tell whether that object is in a file.
    QByteArray piece = "/PieceInfo <<";
    std::vector<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "",
    };
    for (int num = 4; num < 4 + kValues; ++num) {
        piece += " /K" + QByteArray::number(num) + " " + QByteArray::number(num) + " 0 R";
        objects.push_back("<< /Marker (value-" + QByteArray::number(num) + ") /V " + QByteArray::number(num) + " >>");
    }
    objects[2] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] " + piece + " >> >>";
    return pdftest::buildPdf(objects);
}

// Creates or empties the file and hands its descriptor to the writer. The descriptor stays owned
// here and is closed whether or not the write succeeded. When the file cannot be opened, reason is
// left untouched.
bool writeCompact(fz_context* ctx, pdf_document* doc, const QString& path, QString* reason) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        return false;
    }
    const bool written = pdfdetail::PdfCompactWriter::write(ctx, doc, fd, reason);
    ::close(fd);
    return written;
}

// For an entry of type 'o' MuPDF keeps the number of the containing object stream in ofs, where
// other entries have a file offset. Zero means "in no object stream" and cannot be confused with a
// real one, because object 0 heads the free list.
int objectStreamHolding(fz_context* ctx, pdf_document* doc, int num) {
    const pdf_xref_entry* entry = pdf_get_xref_entry(ctx, doc, num);
    return entry && entry->type == 'o' ? int(entry->ofs) : 0;
}

// The object streams of a document by number: their raw (deflated) bytes and the objects the
// cross-reference places in them.
struct ObjectStream {
    QByteArray raw;
    // In ascending order, as the table is walked by number, so two lists can be compared directly.
    std::vector<int> members;
};

std::map<int, ObjectStream> objectStreams(fz_context* ctx, pdf_document* doc) {
    std::map<int, ObjectStream> streams;
    const int count = pdf_xref_len(ctx, doc);
    for (int num = 1; num < count; ++num) {
        if (const int holder = objectStreamHolding(ctx, doc, num)) {
            streams[holder].members.push_back(num);
        }
    }
    for (auto& [num, stream] : streams) {
        // The raw form is loaded without inflating it, since the test asks whether the stored
        // bytes were copied. Equal content deflated anew could have other bytes.
        fz_buffer* raw = pdf_load_raw_stream_number(ctx, doc, num);
        stream.raw = QByteArray(reinterpret_cast<const char*>(raw->data), qsizetype(raw->len));
        // The QByteArray above made its own copy, so the buffer can go.
        fz_drop_buffer(ctx, raw);
    }
    return streams;
}

} // namespace

// A file the writer made, edited and written again: object streams whose every object is
// unchanged and kept go into the new file byte for byte, the others are packed again, and the
// new file reads back as the edited document whatever the edit was.
TEST_F(PdfCompactWriterTest, UnchangedObjectStreamsAreCopiedAndTheRestPackedAgain) {
    using namespace kestrin::pdfdetail;
    fz_context* ctx = threadContext();
    ASSERT_TRUE(ctx);
    ASSERT_TRUE(pdftest::writeFile(path("plain.pdf"), manyValuesFile()));
    pdf_document* plain = nullptr;
    QString reason;
    ASSERT_TRUE(guarded(ctx, [&] { plain = pdf_open_document(ctx, QFile::encodeName(path("plain.pdf")).constData()); }));
    // This first write turns the plain file into one with the writer's own object streams, the
    // starting point that every case below opens afresh.
    ASSERT_TRUE(writeCompact(ctx, plain, path("compact.pdf"), &reason)) << reason.toStdString();
    pdf_drop_document(ctx, plain);

    // Gives a new reference that the caller must drop. Dictionary calls made through it act on the
    // object it points to.
    auto valueOf = [&](pdf_document* doc, int num) { return pdf_new_indirect(ctx, doc, num, 0); };
    struct Case {
        const char* name;
        std::function<void(pdf_document*)> edit;
        int notCopied;          // object streams of the source packed again
        int gone;               // an object no longer reached, whose marker must be gone; 0 for none
    };
    const int lastValue = 3 + kValues;
    const Case cases[] = {
        {"a value changed", [&](pdf_document* doc) {
             // Only object 200 changes, from /V 200 to /V -1, so just the object stream holding it
             // has to be packed again.
             pdf_obj* v = valueOf(doc, 200);
             pdf_dict_put_int(ctx, v, PDF_NAME(V), -1);
             pdf_drop_obj(ctx, v);
         }, 1, 0},
        {"a value no longer reached", [&](pdf_document* doc) {
             // Two streams are affected: the one with the page, whose /PieceInfo loses a key, and
             // the one with object 300, which is no longer kept.
             pdf_dict_dels(ctx, pdf_dict_gets(ctx, pdf_lookup_page_obj(ctx, doc, 0), "PieceInfo"), "K300");
         }, 2, 300},
        {"a new object reached from the last value", [&](pdf_document* doc) {
             // The new object gets a new number, so among the existing objects only the last
             // value, 403, is changed. pdf_dict_puts takes its own reference, unlike the _drop
             // variants, so both added and v are dropped here.
             pdf_obj* added = pdf_add_new_dict(ctx, doc, 1);
             pdf_dict_puts_drop(ctx, added, "Marker", pdf_new_text_string(ctx, "added"));
             pdf_obj* v = valueOf(doc, lastValue);
             pdf_dict_puts(ctx, v, "Added", added);
             pdf_drop_obj(ctx, v);
             pdf_drop_obj(ctx, added);
         }, 1, 0},
        {"an object stream's own number reached", [&](pdf_document* doc) {
             // Object 10 now refers to the object stream that holds object 200, so that number
             // belongs to the document's content and is no longer the writer's to use for packing.
             // The stream with object 10 changes as well, which makes two.
             const int holder = objectStreamHolding(ctx, doc, 200);
             pdf_obj* v = valueOf(doc, 10);
             pdf_dict_puts_drop(ctx, v, "Stream", pdf_new_indirect(ctx, doc, holder, 0));
             pdf_drop_obj(ctx, v);
         }, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pdf_document* doc = nullptr;
        pdf_document* written = nullptr;
        std::map<int, ObjectStream> before;
        std::map<int, ObjectStream> after;
        ASSERT_TRUE(guarded(ctx, [&] {
            doc = pdf_open_document(ctx, QFile::encodeName(path("compact.pdf")).constData());
            // Recorded before the edit, so that it describes the streams as the opened file has
            // them.
            before = objectStreams(ctx, doc);
            c.edit(doc);
        }));
        // With three or more streams, even a case that repacks two leaves at least one that must
        // be copied.
        ASSERT_GE(before.size(), 3u);
        const QString out = path("edited.pdf");
        ASSERT_TRUE(writeCompact(ctx, doc, out, &reason)) << reason.toStdString();
        const QByteArray bytes = pdftest::readFile(out);

        bool same = true;
        bool repaired = true;
        ASSERT_TRUE(guarded(ctx, [&] {
            written = pdf_open_document(ctx, QFile::encodeName(out).constData());
            // MuPDF rebuilds a broken cross-reference table silently when it opens a file, so
            // wrong offsets could still give the right objects. This flag reveals that.
            repaired = pdf_was_repaired(ctx, written);
            after = objectStreams(ctx, written);
            pdf_obj* piece = pdf_dict_gets(ctx, pdf_lookup_page_obj(ctx, doc, 0), "PieceInfo");
            pdf_obj* writtenPiece = pdf_dict_gets(ctx, pdf_lookup_page_obj(ctx, written, 0), "PieceInfo");
            // By key: MuPDF sorts a large dictionary in place when it is looked up.
            same = pdf_dict_len(ctx, piece) == pdf_dict_len(ctx, writtenPiece);
            for (int i = 0; i < pdf_dict_len(ctx, piece) && same; ++i) {
                pdf_obj* ours = pdf_dict_get_val(ctx, piece, i);
                pdf_obj* theirs = pdf_dict_get(ctx, writtenPiece, pdf_dict_get_key(ctx, piece, i));
                // pdf_objcmp_resolve follows a reference only at the top level; deeper ones are
                // compared by number. The object behind /Added is therefore compared on its own,
                // and in the cases without that key both sides are null and count as equal.
                same = pdf_objcmp_resolve(ctx, ours, theirs) == 0 &&
                       pdf_objcmp_resolve(ctx, pdf_dict_gets(ctx, ours, "Added"), pdf_dict_gets(ctx, theirs, "Added")) == 0;
            }
        }));
        EXPECT_FALSE(repaired);
        EXPECT_TRUE(same);
        int copied = 0;
        for (const auto& [num, stream] : before) {
            const auto there = after.find(num);
            // A stream counts as copied when the same number holds the same raw bytes and the same
            // objects.
            copied += there != after.end() && there->second.raw == stream.raw && there->second.members == stream.members;
        }
        // An exact count catches both directions: a stream repacked without need and a stale one
        // copied despite an edit. With three streams before and two not copied, one must remain.
        EXPECT_EQ(copied, int(before.size()) - c.notCopied);
        if (c.gone) {
            const QByteArray marker = "(value-" + QByteArray::number(c.gone) + ")";
            EXPECT_FALSE(pdftest::withStreamsInflated(bytes).contains(marker));
        }
        const std::optional<QByteArray> check = output(QStringLiteral("qpdf"), {QStringLiteral("--check"), out});
        ASSERT_TRUE(check) << "qpdf --check failed or is not installed";
        EXPECT_TRUE(check->contains("No syntax or stream encoding errors")) << check->toStdString();
        // The edited document had to stay open this long because the comparison reads it beside
        // the written file.
        pdf_drop_document(ctx, written);
        pdf_drop_document(ctx, doc);
    }
}

// A file of another writer, one of its objects edited and the file written again: its streams
// unchanged since opening with their /Length in place go into the new file as the opened file
// holds them, and every stream reads back with the data and keys the document holds.
TEST_F(PdfCompactWriterTest, UnchangedStreamsAreCopiedFromTheOpenedFile) {
    using namespace kestrin::pdfdetail;
    fz_context* ctx = threadContext();
    ASSERT_TRUE(ctx);
    struct Stream {
        const char* name;
        QByteArray object;
        // Whether the object's header and dictionary are expected in the new file exactly as the
        // source has them.
        bool copied;
    };
    // These become objects 4 to 8 in this order, matching the references in /PieceInfo and the
    // number computed in the checking loop.
    const Stream streams[] = {
        {"unchanged", pdftest::stream("/Kind /Unchanged", "unchanged data"), true},
        {"its dictionary edited", pdftest::stream("/Kind /Edited", "edited data"), false},
        {"its data replaced", pdftest::stream("/Kind /Replaced", "replaced data"), false},
        {"its length in another object", "<< /Kind /Elsewhere /Length 9 0 R >>\nstream\nlength elsewhere\nendstream", false},
        {"unchanged, header spaced out", pdftest::stream("/Kind /Spaced", "spaced data"), false},
    };
    std::vector<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /PieceInfo << /S [4 0 R 5 0 R 6 0 R 7 0 R 8 0 R] >> >>",
    };
    for (const Stream& s : streams) {
        objects.push_back(s.object);
    }
    // Object 9, the length of "length elsewhere".
    objects.push_back("16");
    QByteArray file = pdftest::buildPdf(objects);
    // One blank moves from behind "<<" to before "obj". The object stays valid, but its header no
    // longer has the usual spacing, and it is expected to be written anew.
    file.replace("\n8 0 obj\n<< ", "\n8 0  obj\n<<");  // as long, so the offsets stay right
    ASSERT_TRUE(pdftest::writeFile(path("plain.pdf"), file));

    pdf_document* doc = nullptr;
    pdf_document* written = nullptr;
    fz_buffer* replacement = nullptr;
    ASSERT_TRUE(guarded(ctx, [&] {
        doc = pdf_open_document(ctx, QFile::encodeName(path("plain.pdf")).constData());
        pdf_obj* edited = pdf_new_indirect(ctx, doc, 5, 0);
        pdf_dict_put_name(ctx, edited, PDF_NAME(Type), "Edited");
        pdf_drop_obj(ctx, edited);
        pdf_obj* replaced = pdf_new_indirect(ctx, doc, 6, 0);
        // The 8 is the length of "new data"; the final 0 passed to pdf_update_stream says that the
        // buffer is not compressed.
        replacement = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>("new data"), 8);
        pdf_update_stream(ctx, doc, replaced, replacement, 0);
        pdf_drop_obj(ctx, replaced);
    }));
    // The document keeps its own reference to the buffer, so this releases just the one made
    // above.
    fz_drop_buffer(ctx, replacement);
    QString reason;
    ASSERT_TRUE(writeCompact(ctx, doc, path("saved.pdf"), &reason)) << reason.toStdString();
    const QByteArray bytes = pdftest::readFile(path("saved.pdf"));
    ASSERT_TRUE(guarded(ctx, [&] { written = pdf_open_document(ctx, QFile::encodeName(path("saved.pdf")).constData()); }));

    for (int i = 0; i < int(std::size(streams)); ++i) {
        SCOPED_TRACE(streams[i].name);
        const int num = 4 + i;
        // The search stops before "obj", so it also finds object 8 with its extra blank. The text
        // taken runs from the header to the "stream" keyword, dictionary included. An edited
        // dictionary, a new length or a /Length written in place makes it differ from what the new
        // file contains.
        const qsizetype at = file.indexOf("\n" + QByteArray::number(num) + " 0 ");
        const QByteArray source = file.mid(at, file.indexOf("stream", at) - at);
        EXPECT_EQ(bytes.contains(source), streams[i].copied);
        bool sameData = false;
        bool sameKeys = false;
        bool repaired = true;
        ASSERT_TRUE(guarded(ctx, [&] {
            repaired = pdf_was_repaired(ctx, written);
            // Decoded data is loaded on both sides, so the comparison holds whether or not the
            // writer compressed the stream.
            fz_buffer* ours = pdf_load_stream_number(ctx, doc, num);
            fz_buffer* theirs = pdf_load_stream_number(ctx, written, num);
            // The sizes are compared first, which keeps memcmp from reading past the end of a
            // shorter buffer.
            sameData = fz_buffer_storage(ctx, ours, nullptr) == fz_buffer_storage(ctx, theirs, nullptr) &&
                       std::memcmp(ours->data, theirs->data, ours->len) == 0;
            fz_drop_buffer(ctx, ours);
            fz_drop_buffer(ctx, theirs);
            pdf_obj* ourDict = pdf_load_object(ctx, doc, num);
            pdf_obj* theirDict = pdf_load_object(ctx, written, num);
            // /Length is removed from copies, because the loaded dictionaries belong to the open
            // documents. It has to be left out of the comparison since object 7 has a reference
            // there in the source and a number in the new file.
            pdf_obj* a = pdf_copy_dict(ctx, ourDict);
            pdf_obj* b = pdf_copy_dict(ctx, theirDict);
            pdf_drop_obj(ctx, ourDict);
            pdf_drop_obj(ctx, theirDict);
            pdf_dict_del(ctx, a, PDF_NAME(Length));
            pdf_dict_del(ctx, b, PDF_NAME(Length));
            sameKeys = pdf_objcmp(ctx, a, b) == 0;
            pdf_drop_obj(ctx, a);
            pdf_drop_obj(ctx, b);
        }));
        EXPECT_FALSE(repaired);
        EXPECT_TRUE(sameData);
        EXPECT_TRUE(sameKeys);
    }
    pdf_drop_document(ctx, written);
    pdf_drop_document(ctx, doc);
    const std::optional<QByteArray> check = output(QStringLiteral("qpdf"), {QStringLiteral("--check"), path("saved.pdf")});
    ASSERT_TRUE(check) << "qpdf --check failed or is not installed";
    EXPECT_TRUE(check->contains("No syntax or stream encoding errors")) << check->toStdString();
}
