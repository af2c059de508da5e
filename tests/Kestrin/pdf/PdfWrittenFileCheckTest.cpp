#include <gtest/gtest.h>

#include "pdf/PdfTestFiles.h"
#include "pdf/detail/PdfWrittenFileCheck.h"
#include "session/SessionTestSupport.h"

#include <QFile>
#include <QTemporaryDir>

using namespace kestrin;
using namespace kestrin::pdfdetail;

namespace {

QByteArray square(const QByteArray& name, const QByteArray& contents) {
    return "<< /Type /Annot /Subtype /Square /Rect [10 10 90 60] /NM (" + name + ") /Contents (" + contents + ") >>";
}

QByteArray twoPages(const QByteArray& secondPageAnnots) {
    return kestrin::testing::pagesWithAnnotations(
        2, {"[" + square("a", "{\"kind\":\"rectangle\"}") + " " + square("b", "two") + "]", secondPageAnnots});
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
    ASSERT_TRUE(guarded(ctx, [&] { doc = pdf_open_document(ctx, QFile::encodeName(source).constData()); }));

    struct Case {
        const char* name;
        QByteArray written; // empty: no file at all
        bool matches;
        const char* reason;
    };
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
        if (!c.written.isEmpty()) {
            ASSERT_TRUE(pdftest::writeFile(written, c.written));
        }
        QString reason;
        EXPECT_EQ(writtenFileMatches(ctx, doc, QFile::encodeName(written), &reason), c.matches);
        if (!c.matches) {
            EXPECT_FALSE(reason.isEmpty());
            EXPECT_TRUE(reason.startsWith(QString::fromUtf8(c.reason))) << reason.toStdString();
        }
    }
    pdf_drop_document(ctx, doc);
}
