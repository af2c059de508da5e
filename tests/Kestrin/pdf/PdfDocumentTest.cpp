/*
 * Tests opening, saving and page lookup of PDF documents, mostly with real files on disk. A
 * typical test puts an input into the fixture's temporary folder, opens it, often adds an
 * annotation so that the save has a change to write, saves, and opens the result afresh, because
 * only a second reading shows what reached the disk. Damaged or unusual inputs are put together
 * from numbered object strings. Some tests change state of the whole process, such as the umask,
 * the file size limit and a signal's handling, so they must not share a process with tests running
 * at the same time.
 */
#include <gtest/gtest.h>

#include "TestData.h"
#include "pdf/PdfAnnotation.h"
#include "pdf/PdfDocument.h"
#include "pdf/PdfEncryptedFiles.h"
#include "pdf/PdfPage.h"
#include "pdf/PdfTestFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kestrin;

namespace {

// GoogleTest builds a new fixture for each test, so no test sees another's files. The folder is
// removed with its contents when the fixture goes, which needs the folder to be writable again by
// then.
class PdfDocumentTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }

    // Copies a shared test file into the temporary folder.
    QString copyOf(const char* name) {
        const QString copy = path(QString::fromUtf8(name));
        EXPECT_TRUE(QFile::copy(testDataPath(name), copy));
        // QFile::copy takes the permissions along, so a copy of a read-only test file could not be
        // opened for writing without this.
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        return copy;
    }

    // The page must exist, as the optional is dereferenced unchecked. A page without /Contents and
    // a stream that gives no data both come back as an empty array, so callers can't tell the two
    // apart.
    static QByteArray contentOf(const PdfDocument& doc, int page) {
        std::optional<PdfValue> contents = doc.page(page)->value("Contents");
        return contents ? doc.streamData(*contents).value_or(QByteArray()) : QByteArray();
    }
};

} // namespace

TEST_F(PdfDocumentTest, OpensTheFloorPlan) {
    std::optional<PdfDocument> doc = PdfDocument::open(testDataPath("floor-plan-a3.pdf"));
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->pageCount(), 4);
    // Page numbers start at 0, so 3 is the last of the four pages; 4 and -1 lie just outside on
    // either side.
    EXPECT_TRUE(doc->page(3));
    EXPECT_FALSE(doc->page(4));
    EXPECT_FALSE(doc->page(-1));
}

TEST_F(PdfDocumentTest, RefusesWhatIsNotAReadablePdf) {
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"empty.pdf", ""},
        {"text.pdf", "Just some text, no PDF at all.\n"},
        {"png.pdf", "\x89PNG\r\n\x1A\n\0\0\0\rIHDR"},
        {"header-only.pdf", "%PDF-1.7\n"},
        {"password.pdf", pdftest::encryptedWithUserPassword()},
    };
    // Each input goes through both ways in, the file and the memory buffer, and the file way must
    // also give a reason for the refusal.
    for (const Case& c : cases) {
        ASSERT_TRUE(pdftest::writeFile(path(QString::fromUtf8(c.name)), c.bytes));
        QString reason;
        EXPECT_FALSE(PdfDocument::open(path(QString::fromUtf8(c.name)), &reason)) << c.name;
        EXPECT_FALSE(reason.isEmpty()) << c.name;
        EXPECT_FALSE(PdfDocument::openData(c.bytes)) << c.name;
    }
    QString reason;
    EXPECT_FALSE(PdfDocument::open(path("missing.pdf"), &reason));
    EXPECT_FALSE(reason.isEmpty());
    // The string still holds the message for the missing file, so the exact match also shows that
    // open() replaces an earlier reason.
    PdfDocument::open(path("password.pdf"), &reason);
    EXPECT_EQ(reason, QStringLiteral("the document needs a password"));
}

TEST_F(PdfDocumentTest, BlankDocumentIsOneEmptyLetterPage) {
    std::optional<PdfDocument> blank = PdfDocument::createBlank();
    ASSERT_TRUE(blank);
    ASSERT_TRUE(blank->save(path("blank.pdf")));
    std::optional<PdfDocument> reopened = PdfDocument::open(path("blank.pdf"));
    ASSERT_TRUE(reopened);
    // The same checks run on the document in memory and on the one read back, so a default that
    // gets lost in saving shows up in the second round.
    for (const PdfDocument& doc : {*blank, *reopened}) {
        ASSERT_EQ(doc.pageCount(), 1);
        PdfPage page = *doc.page(0);
        // Page sizes are in points, 72 to the inch: 612 / 72 = 8.5 and 792 / 72 = 11 inches.
        EXPECT_EQ(page.mediaBox(), QRectF(0, 0, 612, 792));
        EXPECT_EQ(page.cropBox(), QRectF(0, 0, 612, 792));
        EXPECT_EQ(page.rotation(), 0);
        EXPECT_TRUE(page.annotations().empty());
        EXPECT_TRUE(contentOf(doc, 0).trimmed().isEmpty());
    }
}

TEST_F(PdfDocumentTest, OpensPdfDataFromMemory) {
    // The byte array is a temporary that ends with this statement, so the document itself must
    // keep what it still needs when the content is read below.
    std::optional<PdfDocument> doc = PdfDocument::openData(pdftest::textPage("BT /F1 12 Tf 72 72 Td (Memory) Tj ET"));
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->pageCount(), 1);
    EXPECT_TRUE(contentOf(*doc, 0).contains("(Memory) Tj"));
}

TEST_F(PdfDocumentTest, EmptyPasswordFileOpensAndStaysEncrypted) {
    ASSERT_TRUE(pdftest::writeFile(path("locked.pdf"), pdftest::encryptedWithEmptyPassword()));
    std::optional<PdfDocument> doc = PdfDocument::open(path("locked.pdf"));
    ASSERT_TRUE(doc);
    EXPECT_TRUE(contentOf(*doc, 0).contains("(Secret) Tj"));
    PdfAnnotation note = *doc->page(0)->createAnnotation("Text");
    note.setValue("Contents", PdfValue::text(QStringLiteral("plain-marker")));

    // Saves over the encrypted file that is open. The raw bytes are then searched for the marker,
    // since a reader that decrypts would show the note's text whether or not it was stored in the
    // clear.
    ASSERT_TRUE(doc->save(path("locked.pdf")));
    const QByteArray bytes = pdftest::readFile(path("locked.pdf"));
    EXPECT_TRUE(bytes.contains("/Encrypt"));
    EXPECT_FALSE(bytes.contains("plain-marker"));
    std::optional<PdfDocument> reopened = PdfDocument::open(path("locked.pdf"));
    ASSERT_TRUE(reopened);
    EXPECT_TRUE(contentOf(*reopened, 0).contains("(Secret) Tj"));
    EXPECT_EQ(reopened->page(0)->annotations().at(0).value("Contents")->toText(), QStringLiteral("plain-marker"));
}

TEST_F(PdfDocumentTest, SavesOverTheFileItReadsFrom) {
    // MuPDF reads the floor plan lazily; two saves over it must not pull the ground from under it.
    const QString plan = copyOf("floor-plan-a3.pdf");
    std::optional<PdfDocument> doc = PdfDocument::open(plan);
    ASSERT_TRUE(doc);
    // Taken before the first save, as the reference for a page whose content is compared only
    // after both saves.
    const QByteArray lastPage = contentOf(*doc, 3);
    doc->page(0)->createAnnotation("Square")->setValue("NM", PdfValue::text(QStringLiteral("first")));
    QString reason;
    ASSERT_TRUE(doc->save(plan, &reason)) << reason.toStdString();
    // This edit comes after the first save has replaced the file, so the same open document has to
    // go on working and save once more.
    doc->page(3)->createAnnotation("Circle")->setValue("NM", PdfValue::text(QStringLiteral("second")));
    ASSERT_TRUE(doc->save(plan, &reason)) << reason.toStdString();

    std::optional<PdfDocument> reopened = PdfDocument::open(plan);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->pageCount(), 4);
    EXPECT_EQ(contentOf(*reopened, 3), lastPage);
    // The new annotation is expected last in its page's list, behind those that the plan may
    // already have.
    EXPECT_EQ(reopened->page(0)->annotations().back().value("NM")->toText(), QStringLiteral("first"));
    EXPECT_EQ(reopened->page(3)->annotations().back().value("NM")->toText(), QStringLiteral("second"));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Hidden | QDir::Files).filter(QStringLiteral(".floor")).isEmpty());
}

TEST_F(PdfDocumentTest, SaveKeepsPermissionsAndGivesNewFilesTheUsualOnes) {
    const QString plan = copyOf("floor-plan-a3.pdf");
    // 0640 differs from the 0644 that a new file gets below, so a save that gave every file the
    // usual permissions would fail here.
    ASSERT_EQ(::chmod(QFile::encodeName(plan).constData(), 0640), 0);
    std::optional<PdfDocument> doc = PdfDocument::open(plan);
    ASSERT_TRUE(doc && doc->save(plan));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(plan).constData(), &st), 0);
    // The mask drops the file type bits from st_mode and keeps the permissions together with the
    // setuid, setgid and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // Fixes the umask for this save, so the result does not hang on the environment: 0666 with the
    // bits of 022 cleared is 0644.
    const mode_t mask = ::umask(022);
    ASSERT_TRUE(doc->save(path("new.pdf")));
    ::umask(mask);
    ASSERT_EQ(::stat(QFile::encodeName(path("new.pdf")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

// Each case makes the save fail in its own way; the target keeps every byte and no temporary
// file is left behind. Root ignores folder permissions, so a read-only folder is made with
// chattr +i when running as root (skipped where the file system refuses it).
TEST_F(PdfDocumentTest, FailedSaveLeavesTheTargetUntouched) {
    std::optional<PdfDocument> doc = PdfDocument::open(testDataPath("floor-plan-a3.pdf"));
    ASSERT_TRUE(doc);
    doc->page(0)->createAnnotation("Square");

    const QString folder = path("target");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString target = folder + QStringLiteral("/plan.pdf");
    // The target holds a different PDF from the one being saved, so even a partly replaced file
    // can't pass for the original.
    ASSERT_TRUE(pdftest::writeFile(target, pdftest::textPage("BT /F1 12 Tf 72 72 Td (Original) Tj ET")));
    const QByteArray original = pdftest::readFile(target);
    const QByteArray folderName = QFile::encodeName(folder);

    // Uses EXPECT and not ASSERT, so a failed check still lets the caller put back the limit, the
    // signal handling or the folder's permissions. Comparing the whole folder listing, hidden
    // files included, catches a leftover of any name.
    auto expectFailureLeavesOriginal = [&](const char* what) {
        QString reason;
        EXPECT_FALSE(doc->save(target, &reason)) << what;
        EXPECT_FALSE(reason.isEmpty()) << what;
        EXPECT_EQ(pdftest::readFile(target), original) << what;
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("plan.pdf")})
            << what;
    };

    {
        // The file size limit stops the write half way, as a full disk would.
        struct rlimit old {};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
        struct rlimit small = old;
        // Only the soft limit goes down, to 65536 bytes. The hard limit stays, which is what lets
        // a process without privileges raise the soft one again afterwards.
        small.rlim_cur = 64 * 1024;
        // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it leaves
        // the write to fail with an error that save() can report, so this has to come before the
        // limited save.
        void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        expectFailureLeavesOriginal("file size limit");
        ::setrlimit(RLIMIT_FSIZE, &old);
        // Comes after the old limit is back, so no write can meet the small limit with the default
        // action in force.
        std::signal(SIGXFSZ, previous);
    }

    bool readOnly = false;
    if (::geteuid() == 0) {
        readOnly = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), folder}) == 0;
    } else {
        // Without write permission on the folder no entry can be created, renamed or removed in
        // it, although plan.pdf itself stays writable.
        readOnly = ::chmod(folderName.constData(), 0555) == 0;
    }
    if (readOnly) {
        expectFailureLeavesOriginal("read-only folder");
        if (::geteuid() == 0) {
            // The flag has to come off again, or the temporary folder could not be deleted at the
            // end of the test.
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), folder});
        } else {
            ::chmod(folderName.constData(), 0755);
        }
    }

    QString reason;
    EXPECT_FALSE(doc->save(path("no/such/folder/plan.pdf"), &reason));
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_FALSE(doc->save(folder, &reason));  // a folder is no file to replace
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // Reported last, so that the other failure cases have run even where the folder could not be
    // made read-only.
    if (!readOnly) {
        GTEST_SKIP() << "could not make a read-only folder here";
    }
}

TEST_F(PdfDocumentTest, SaveFollowsASymbolicLink) {
    const QString plan = copyOf("floor-plan-a3.pdf");
    const QString link = path("link.pdf");
    ASSERT_TRUE(QFile::link(plan, link));
    std::optional<PdfDocument> doc = PdfDocument::open(link);
    ASSERT_TRUE(doc);
    doc->page(0)->createAnnotation("Square");
    // Saving through the link has to write the file it points to. Replacing the link itself would
    // leave the plan without the new square, which is why the plan is opened by its own name
    // below.
    ASSERT_TRUE(doc->save(link));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(PdfDocument::open(plan)->page(0)->annotations().size(), 1u);
}

// Objects that lead back to themselves: MuPDF's writer bakes a stream's /Length reference into
// the stream, which for these would make a dictionary holding itself, and its garbage collection
// then recursed until the stack ran out. Each save returns with a file that reads back whole.
TEST_F(PdfDocumentTest, SavesObjectsThatLeadBackToThemselves) {
    const QByteArray data = "0 0 1 rg 0 0 90 90 re f";
    const QByteArray form = "<< /Type /XObject /Subtype /Form /BBox [0 0 90 90] /Length ";
    // The extra objects are numbered from 6 on: 6 0 R is the first string of a case, the form that
    // the page draws as /X, and 7 0 R is the second. In the second case /Length leads to object 7,
    // which is only a reference back to object 6.
    const struct {
        const char* name;
        std::vector<QByteArray> objects;
    } cases[] = {
        {"length-is-the-stream", {form + "6 0 R >>\nstream\n" + data + "\nendstream"}},
        {"length-leads-back", {form + "7 0 R >>\nstream\n" + data + "\nendstream", "6 0 R"}},
        {"length-is-a-dictionary-holding-the-stream",
         {form + "7 0 R >>\nstream\n" + data + "\nendstream", "<< /Back 6 0 R >>"}},
        {"dictionary-holds-itself", {pdftest::stream("/Type /XObject /Subtype /Form /BBox [0 0 90 90] /Me 6 0 R", data)}},
    };
    for (const auto& c : cases) {
        const QString file = path(QString::fromUtf8(c.name) + QStringLiteral(".pdf"));
        ASSERT_TRUE(pdftest::writeFile(file, pdftest::textPage("q /X Do Q", "/Resources << /XObject << /X 6 0 R >> >>",
                                                               c.objects)));
        std::optional<PdfDocument> doc = PdfDocument::open(file);
        ASSERT_TRUE(doc) << c.name;
        doc->page(0)->createAnnotation("Square");
        QString reason;
        ASSERT_TRUE(doc->save(file, &reason)) << c.name << ": " << reason.toStdString();

        std::optional<PdfDocument> reopened = PdfDocument::open(file);
        ASSERT_TRUE(reopened) << c.name;
        const std::optional<PdfValue> resources = reopened->page(0)->value("Resources");
        ASSERT_TRUE(resources) << c.name;
        const PdfValue* xobjects = resources->member("XObject");
        const PdfValue* x = xobjects ? xobjects->member("X") : nullptr;
        // X must still be a reference after the save; a form written straight into the resources
        // would be a direct value and fail here.
        ASSERT_TRUE(x && x->toReference()) << c.name;
        // Trimming leaves line breaks at either end of the data out of the comparison, since
        // /Length can't tell the reader where these streams stop.
        EXPECT_EQ(reopened->streamData(*x).value_or(QByteArray()).trimmed(), data) << c.name;
        EXPECT_EQ(reopened->page(0)->annotations().size(), 1u) << c.name;
    }
}

// MuPDF's compact output writes the key `/` before a reference as `/15 0 R`, another key.
TEST_F(PdfDocumentTest, SaveKeepsAnEmptyNameApartFromWhatFollows) {
    const QString file = path("empty-name.pdf");
    ASSERT_TRUE(pdftest::writeFile(
        file, pdftest::textPage("", "/PieceInfo << / 6 0 R /Next [/ 7] >>", {"<< /Private 1 >>"})));
    std::optional<PdfDocument> doc = PdfDocument::open(file);
    ASSERT_TRUE(doc);
    ASSERT_TRUE(doc->save(file));
    std::optional<PdfDocument> reopened = PdfDocument::open(file);
    ASSERT_TRUE(reopened);
    const std::optional<PdfValue> info = reopened->page(0)->value("PieceInfo");
    ASSERT_TRUE(info);
    const PdfValue* empty = info->member("");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->toReference());
    const PdfValue* next = info->member("Next");
    ASSERT_TRUE(next && next->toArray());
    // Without the space, [/ 7] would read as the single name /7, and the array would have one
    // element and not two.
    ASSERT_EQ(next->toArray()->size(), 2u);
    EXPECT_EQ(next->toArray()->at(1).toInteger(), 7);
}

// A save killed part way leaves its hidden file; the next save of that document clears those
// a day old, and nothing else: a fresh one may be another save at work.
TEST_F(PdfDocumentTest, SaveRemovesItsOwnStaleTemporaryFiles) {
    const QString plan = copyOf("floor-plan-a3.pdf");
    const QDateTime twoDaysAgo = QDateTime::currentDateTime().addDays(-2);
    // "old" sets the file's time back two days, past the one-day limit; "stays" is whether the
    // file must still be there after the save. Each survivor differs from the first entry in one
    // respect: its age, a suffix of five characters in place of six, the document's name, or the
    // missing leading dot.
    const struct {
        const char* name;
        bool old;
        bool stays;
    } files[] = {
        {".floor-plan-a3.pdf.Ab12Cd", true, false},
        {".floor-plan-a3.pdf.Zz99zz", false, true},   // fresh
        {".floor-plan-a3.pdf.Ab12C", true, true},     // not the pattern
        {".other.pdf.Ab12Cd", true, true},            // another document's
        {"floor-plan-a3.pdf.Ab12Cd", true, true},     // not hidden
    };
    for (const auto& f : files) {
        QFile file(path(QString::fromUtf8(f.name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("partial");
        // The text must reach the disk before the time is set; a buffered write on closing would
        // make the file fresh again.
        ASSERT_TRUE(file.flush());
        if (f.old) {
            ASSERT_TRUE(file.setFileTime(twoDaysAgo, QFileDevice::FileModificationTime));
        }
    }
    std::optional<PdfDocument> doc = PdfDocument::open(plan);
    ASSERT_TRUE(doc && doc->save(plan));
    for (const auto& f : files) {
        EXPECT_EQ(QFileInfo::exists(path(QString::fromUtf8(f.name))), f.stays) << f.name;
    }
}

TEST_F(PdfDocumentTest, MalformedFilesOpenOrFailCleanly) {
    // Objects 6 to 8 are the annotations and 9 is the appearance of the second. The first has a
    // string and too few numbers in its /Rect, and the third has a plain number there, so the file
    // named good is sound only in its structure.
    const QByteArray good = pdftest::textPage(
        "BT /F1 24 Tf 72 700 Td (Hello) Tj ET", "/Annots [6 0 R 7 0 R 8 0 R]",
        {"<< /Type /Annot /Subtype /Square /Rect [(bad) 1 2] /C [1 0 0] >>",
         "<< /Type /Annot /Subtype /Square /Rect [10 10 100 100] /AP << /N 9 0 R >> >>",
         "<< /Type /Annot /Subtype /Circle /Rect 12 /F 4 >>",
         // An appearance that draws itself.
         pdftest::stream("/Type /XObject /Subtype /Form /BBox [0 0 90 90] /Resources << /XObject << /Me 9 0 R >> >>",
                         "0 0 1 rg 0 0 90 90 re f /Me Do")});
    QByteArray brokenXref = good;
    // Spoils the ten-digit offsets in the cross-reference table: 0000000015 becomes 9999999015,
    // far past the end of the file. The length stays the same, so nothing else moves.
    brokenXref.replace("0000000", "9999999");
    // Cuts the file at the table, which takes the trailer and the startxref line with it; only the
    // objects are left to find the pages by.
    QByteArray noXref = good.left(good.indexOf("xref"));
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"good.pdf", good},
        {"truncated.pdf", good.left(good.size() / 2)},
        {"truncated-early.pdf", good.left(40)},
        {"broken-xref.pdf", brokenXref},
        {"no-xref.pdf", noXref},
        {"garbage-tail.pdf", good + QByteArray(300, '\xFF')},
    };
    for (const auto& c : cases) {
        const QString file = path(QString::fromUtf8(c.name));
        ASSERT_TRUE(pdftest::writeFile(file, c.bytes));
        std::optional<PdfDocument> doc = PdfDocument::open(file);
        if (!doc) {
            continue;  // failing cleanly is fine
        }
        // The results of these reads are dropped on purpose: the point is that each call returns
        // on damaged input, the form that draws itself included.
        for (int i = 0; i < doc->pageCount(); ++i) {
            PdfPage page = *doc->page(i);
            for (const PdfAnnotation& a : page.annotations()) {
                a.value("Rect");
                a.value("AP");
            }
            page.render(1.0, page.pixelBounds(1.0));
            page.textLineRects(QRectF(0, 0, 612, 792));
        }
        doc->search(QStringLiteral("Hello"));
        doc->outlineRoot();
        // Whatever could be opened must also be savable. The copy gets a name of its own, so the
        // damaged input stays on disk for the check after the loop.
        EXPECT_TRUE(doc->save(path(QStringLiteral("saved-") + QString::fromUtf8(c.name)))) << c.name;
    }
    // Unlike in the loop, opening is required here. All three annotations must be found again
    // without the table, and the two with a malformed /Rect count as well.
    std::optional<PdfDocument> repaired = PdfDocument::open(path("broken-xref.pdf"));
    ASSERT_TRUE(repaired);
    EXPECT_EQ(repaired->page(0)->annotations().size(), 3u);
}

// /Count is only a claim: a file that claims a million pages but holds one, or whose page
// tree loops back on itself, has the pages it holds, and opening it does not work through
// a million missing ones.
TEST_F(PdfDocumentTest, PageCountIsThePagesTheTreeHolds) {
    const QByteArray page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>";
    // The page tree is object 2 and the two pages are objects 3 and 4. A page listed twice counts
    // once, and a claim below what the tree holds is kept, so two kids with /Count 1 give one
    // page. 2147483647 is the largest 32-bit int, where adding even one would overflow.
    const struct {
        const char* name;
        QByteArray pages;
        int expected;
    } cases[] = {
        {"claims a million", "<< /Type /Pages /Kids [3 0 R] /Count 1000000 >>", 1},
        {"claims the largest int", "<< /Type /Pages /Kids [3 0 R 3 0 R] /Count 2147483647 >>", 1},
        {"kids loop to the root", "<< /Type /Pages /Kids [3 0 R 2 0 R] /Count 1000000 >>", 1},
        {"claims fewer than it holds", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 1 >>", 1},
        {"holds what it claims", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>", 2},
    };
    for (const auto& c : cases) {
        const QByteArray file = pdftest::buildPdf({"<< /Type /Catalog /Pages 2 0 R >>", c.pages, page, page});
        const std::optional<PdfDocument> doc = PdfDocument::openData(file);
        ASSERT_TRUE(doc) << c.name;
        EXPECT_EQ(doc->pageCount(), c.expected) << c.name;
        // The last page must be reachable and the number after it must not, so the count and the
        // lookup have to agree at the boundary.
        EXPECT_TRUE(doc->page(c.expected - 1)) << c.name;
        EXPECT_FALSE(doc->page(c.expected)) << c.name;
    }
}

// pages() walks the tree once; it must give exactly what looking each page up by its number
// gives, in the same order, for nested trees and damaged ones alike.
TEST_F(PdfDocumentTest, AllPagesAtOnceAreThePagesByNumber) {
    // The width marks the page, so that comparing media boxes shows which page was returned.
    const auto page = [](int width) {
        return QByteArray("<< /Type /Page /MediaBox [0 0 ") + QByteArray::number(width) + " 792] >>";
    };
    const struct {
        const char* name;
        QByteArray pages;
        QByteArray inner;
    } cases[] = {
        {"flat", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>", "<< /Type /Pages /Kids [] /Count 0 >>"},
        {"nested first", "<< /Type /Pages /Kids [5 0 R 3 0 R] /Count 3 >>",
         "<< /Type /Pages /Kids [4 0 R 6 0 R] /Count 2 >>"},
        {"nested last", "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 3 >>",
         "<< /Type /Pages /Kids [6 0 R 4 0 R] /Count 2 >>"},
        {"claims more", "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 9 >>",
         "<< /Type /Pages /Kids [4 0 R] /Count 1 >>"},
        {"loops", "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 3 >>",
         "<< /Type /Pages /Kids [4 0 R 2 0 R] /Count 2 >>"},
    };
    for (const auto& c : cases) {
        const QByteArray file = pdftest::buildPdf(
            {"<< /Type /Catalog /Pages 2 0 R >>", c.pages, page(300), page(400), c.inner, page(500)});
        const std::optional<PdfDocument> doc = PdfDocument::openData(file);
        ASSERT_TRUE(doc) << c.name;
        const std::vector<PdfPage> all = doc->pages();
        // The sizes must match before the loop, which uses page numbers as indexes into the
        // vector. No fixed count is expected, only that both ways agree, also for the tree that
        // claims nine pages and the one that loops.
        ASSERT_EQ(int(all.size()), doc->pageCount()) << c.name;
        for (int i = 0; i < doc->pageCount(); ++i) {
            EXPECT_EQ(all[std::size_t(i)].mediaBox(), doc->page(i)->mediaBox()) << c.name << " page " << i;
        }
    }
}
