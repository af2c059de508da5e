/*
 * Exercises the check that compares a written PDF with the document it came from, through both
 * overloads of writtenFileMatches. The one without WrittenBytes reads any file back in full; the
 * other also takes the record that the compact writer filled in while writing. Small two-page
 * documents are built as text, opened with MuPDF, written or replaced by a damaged version, and
 * then compared. For the compact check the order matters: open, edit, write, interfere, check. A
 * refusal must also give a reason, of which the tests compare the beginning.
 */
#include <gtest/gtest.h>

#include "pdf/PdfTestFiles.h"
#include "pdf/detail/PdfWrittenFileCheck.h"
#include "session/SessionTestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <functional>
#include <unistd.h>

using namespace kestrin;
using namespace kestrin::pdfdetail;

namespace {

// Both arguments are pasted unescaped into PDF literal strings, so parentheses in them would have
// to be balanced.
QByteArray square(const QByteArray& name, const QByteArray& contents) {
    return "<< /Type /Annot /Subtype /Square /Rect [10 10 90 60] /NM (" + name + ") /Contents (" + contents + ") >>";
}

// The first page is the same for each caller and only the second varies, which is why the expected
// reasons speak of page 2.
QByteArray twoPages(const QByteArray& secondPageAnnots) {
    return kestrin::testing::pagesWithAnnotations(
        2, {"[" + square("a", "{\"kind\":\"rectangle\"}") + " " + square("b", "two") + "]", secondPageAnnots});
}

// doc written by our own writer to path, with what it wrote.
bool writeCompact(fz_context* ctx, pdf_document* doc, const QString& path, WrittenBytes* bytes, QString* reason) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        *reason = QStringLiteral("cannot create ") + path;
        return false;
    }
    // The writer takes an open descriptor and leaves closing to its caller, so it is closed here
    // whether or not the write succeeded. The record in bytes is what the quick check needs later.
    const bool written = PdfCompactWriter::write(ctx, doc, fd, reason, bytes);
    ::close(fd);
    return written;
}

} // namespace

// What a save compares before it replaces the original: the file written must read back with the
// document's pages and, page by page, its annotations.
TEST(PdfWrittenFileCheck, AcceptsOnlyAFileThatReadsBackAsTheDocument) {
    QTemporaryDir dir;
    const QByteArray original = twoPages("[" + square("c", "three") + "]");
    const QString source = dir.filePath("source.pdf");
    ASSERT_TRUE(pdftest::writeFile(source, original));
    fz_context* ctx = threadContext();
    ASSERT_TRUE(ctx);
    pdf_document* doc = nullptr;
    // MuPDF reports errors by a long jump, so its calls run inside guarded, and the result is
    // asserted before doc is used.
    ASSERT_TRUE(guarded(ctx, [&] { doc = pdf_open_document(ctx, QFile::encodeName(source).constData()); }));

    struct Case {
        const char* name;
        QByteArray written; // empty: no file at all
        bool matches;
        const char* reason;
    };
    // The document holds annotation c with "three" on page 2. Each row that differs there changes
    // one thing: the contents, the name, or the presence of the annotation. The garbage row keeps
    // the original's length, so size alone cannot give it away.
    const Case cases[] = {
        {"the same file", original, true, ""},
        {"a page missing", kestrin::testing::pagesWithAnnotations(1, {"[" + square("a", "{}") + "]"}), false,
         "the written file has 1 pages instead of 2"},
        {"other contents", twoPages("[" + square("c", "3") + "]"), false,
         "the markups of page 2 did not read back as written"},
        {"an annotation missing", twoPages("[]"), false, "the markups of page 2 did not read back as written"},
        {"another name", twoPages("[" + square("d", "three") + "]"), false,
         "the markups of page 2 did not read back as written"},
        {"cut short", original.left(original.size() / 2), false, ""},
        {"garbage", QByteArray(original.size(), '#'), false, ""},
        {"no file", QByteArray(), false, "the written file cannot be read back: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString written = dir.filePath(QString::fromUtf8(c.name) + ".pdf");
        // With nothing to write, the path is left without a file, and the check must fail on that
        // too.
        if (!c.written.isEmpty()) {
            ASSERT_TRUE(pdftest::writeFile(written, c.written));
        }
        QString reason;
        EXPECT_EQ(writtenFileMatches(ctx, doc, QFile::encodeName(written), &reason), c.matches);
        if (!c.matches) {
            EXPECT_FALSE(reason.isEmpty());
            // Only the beginning is compared, because text may follow it, as after "cannot be read
            // back: ".
            EXPECT_TRUE(reason.startsWith(QString::fromUtf8(c.reason))) << reason.toStdString();
        }
    }
    pdf_drop_document(ctx, doc);
}

// After the compact writer the check reads only what changed since the document was opened,
// and still fails a file that does not hold what was written, or whose changed page reads back
// otherwise than the document holds it.
TEST(PdfWrittenFileCheck, ACompactFileIsCheckedThroughItsBytesAndWhatChanged) {
    QTemporaryDir dir;
    const QString source = dir.filePath("source.pdf");
    ASSERT_TRUE(pdftest::writeFile(source, twoPages("[" + square("c", "three") + "]")));
    fz_context* ctx = threadContext();
    ASSERT_TRUE(ctx);

    // Changes the document in memory, not the file. MuPDF counts pages from 0, so 1 is the page
    // that reasons call page 2. The calls can raise a MuPDF error, so use it only inside guarded.
    auto secondPageContents = [&](pdf_document* doc, const char* text) {
        pdf_obj* annot = pdf_array_get(ctx, pdf_dict_get(ctx, pdf_lookup_page_obj(ctx, doc, 1), PDF_NAME(Annots)), 0);
        pdf_dict_put_text_string(ctx, annot, PDF_NAME(Contents), text);
    };
    struct Case {
        const char* name;
        // Runs between writing and checking. It may damage the file, or change the document so
        // that an intact file no longer agrees with it.
        std::function<void(pdf_document*, const QString& file)> afterWriting;
        bool matches;
        const char* reason;
    };
    const Case cases[] = {
        {"as written", [](pdf_document*, const QString&) {}, true, ""},
        {"a byte changed",
         [](pdf_document*, const QString& file) {
             QFile f(file);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             QByteArray bytes = f.readAll();
             // Flipping one bit in the middle keeps the length, so only the contents can betray
             // the change.
             bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x20);
             // Reading left the position at the end; without going back, the bytes would be
             // appended and the file would double in length.
             f.seek(0);
             f.write(bytes);
         },
         false, "the written file does not hold what was written"},
        {"cut short", [](pdf_document*, const QString& file) { QFile(file).resize(QFile(file).size() - 10); }, false,
         "the written file does not hold what was written"},
        {"the changed page differs",
         [&](pdf_document* doc, const QString&) { secondPageContents(doc, "changed after writing"); }, false,
         "the markups of page 2 did not read back as written"},
        {"an unchanged object in place of a changed annotation",
         [&](pdf_document* doc, const QString&) {
             pdf_obj* annots = pdf_dict_get(ctx, pdf_lookup_page_obj(ctx, doc, 1), PDF_NAME(Annots));
             // The annotation edited before writing gives way to a reference to the first page's
             // object, which was not edited. Looking only at whether the referenced object changed
             // would miss this; the list that refers to it must count as well. The array takes
             // over the new reference, so it is not dropped here.
             pdf_array_put_drop(ctx, annots, 0, pdf_new_indirect(ctx, doc, pdf_to_num(ctx, pdf_lookup_page_obj(ctx, doc, 0)), 0));
         },
         false, "the markups of page 2 did not read back as written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pdf_document* doc = nullptr;
        // Each case opens the source again, since a case may alter the document. The edit made
        // before writing gives the quick check a changed page to compare.
        ASSERT_TRUE(guarded(ctx, [&] {
            doc = pdf_open_document(ctx, QFile::encodeName(source).constData());
            secondPageContents(doc, "edited");
        }));
        const QString written = dir.filePath(QString::fromUtf8(c.name) + ".pdf");
        WrittenBytes bytes;
        QString reason;
        ASSERT_TRUE(writeCompact(ctx, doc, written, &bytes, &reason)) << reason.toStdString();
        ASSERT_TRUE(guarded(ctx, [&] { c.afterWriting(doc, written); }));
        // The extra argument selects the quick check, which relies on the record of what the
        // writer put out.
        EXPECT_EQ(writtenFileMatches(ctx, doc, QFile::encodeName(written), bytes, &reason), c.matches);
        if (!c.matches) {
            EXPECT_TRUE(reason.startsWith(QString::fromUtf8(c.reason))) << reason.toStdString();
        }
        pdf_drop_document(ctx, doc);
    }
}

// The quick check lists the written file's pages as the full one does, so a page tree that lists
// a page twice, or a kid that is no object, is no difference.
TEST(PdfWrittenFileCheck, ACompactFileWithAnOddPageTreeMatches) {
    QTemporaryDir dir;
    const QByteArray plain = twoPages("[" + square("c", "three") + "]");
    const struct {
        const char* name;
        QByteArray source;
    } cases[] = {
        {"a page listed twice", QByteArray(plain).replace("/Kids [3 0 R 4 0 R ] /Count 2", "/Kids [3 0 R 4 0 R 3 0 R ] /Count 3")},
        {"a kid that is no object", QByteArray(plain).replace("/Kids [3 0 R 4 0 R ] /Count 2", "/Kids [3 0 R 9 0 R 4 0 R ] /Count 3")},
    };
    fz_context* ctx = threadContext();
    ASSERT_TRUE(ctx);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // QByteArray::replace does nothing when its pattern is not found, so without this a change
        // in the generated page tree would leave the test checking the plain file.
        ASSERT_NE(c.source, plain);
        const QString source = dir.filePath(QString::fromUtf8(c.name) + ".source.pdf");
        ASSERT_TRUE(pdftest::writeFile(source, c.source));
        pdf_document* doc = nullptr;
        ASSERT_TRUE(guarded(ctx, [&] {
            doc = pdf_open_document(ctx, QFile::encodeName(source).constData());
            // The edit is on the first page. With Kids 3, 4, 3 that page is also the third, so one
            // changed annotation must agree in both places.
            pdf_obj* annot = pdf_array_get(ctx, pdf_dict_get(ctx, pdf_lookup_page_obj(ctx, doc, 0), PDF_NAME(Annots)), 0);
            pdf_dict_put_text_string(ctx, annot, PDF_NAME(Contents), "edited");
        }));
        const QString written = dir.filePath(QString::fromUtf8(c.name) + ".pdf");
        WrittenBytes bytes;
        QString reason;
        ASSERT_TRUE(writeCompact(ctx, doc, written, &bytes, &reason)) << reason.toStdString();
        EXPECT_TRUE(writtenFileMatches(ctx, doc, QFile::encodeName(written), bytes, &reason)) << reason.toStdString();
        pdf_drop_document(ctx, doc);
    }
}
