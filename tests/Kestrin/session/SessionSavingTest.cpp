// What a save writes again, through the session and the PDF layer, and what other programs read
// from the file.

#include "session/DocumentSession.h"

#include "annotations/KindSheet.h"
#include "markup/MarkupTransform.h"
#include "pdf/PdfPage.h"
#include "session/SessionInvariants.h"
#include "session/SessionTestSupport.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <map>
#include <set>

namespace kestrin {
namespace {

using namespace testing;
using ostrel::Markup;
using ostrel::MarkupCommand;
using ostrel::MarkupKind;

// One markup of every kind on each of two pages.
QList<Markup> sheetOnTwoPages() {
    QList<Markup> markups;
    for (int page = 0; page < 2; ++page) {
        for (const SheetCell& cell : sheetCells()) {
            Markup m = ostrel::MarkupTransform::translated(cell.markup, {cell.cell.x(), cell.cell.y()}, std::nullopt);
            m.pageIndex = page;
            m.id = QUuid::createUuidV5(QUuid(), QStringLiteral("%1 %2").arg(page).arg(int(m.kind)));
            markups << m;
        }
    }
    return markups;
}

std::unique_ptr<DocumentSession> sessionWith(const QList<Markup>& markups) {
    auto session = sessionOf(pagesWithAnnotations(2));
    std::vector<MarkupCommand> adds;
    for (const Markup& m : markups) {
        adds.push_back(MarkupCommand::addMarkup(m));
    }
    session->perform(MarkupCommand::group(std::move(adds)));
    return session;
}

Markup markupOfKind(const DocumentSession& session, MarkupKind kind, int page = 0) {
    for (const Markup& m : session.state().markups) {
        if (m.kind == kind && m.pageIndex == page) {
            return m;
        }
    }
    throw std::runtime_error("no such markup");
}

// The session's save: prepare, then write the document.
void save(DocumentSession& session, const QString& path) {
    EXPECT_EQ(session.prepareForSave(), std::nullopt);
    QString reason;
    EXPECT_TRUE(session.pdfDocument().save(path, &reason)) << reason.toStdString();
}

std::unique_ptr<DocumentSession> reopen(const QString& path) {
    std::optional<PdfDocument> doc = PdfDocument::open(path);
    if (!doc) {
        throw std::runtime_error("saved file does not open");
    }
    auto session = std::make_unique<DocumentSession>(*doc, path, QStringLiteral("Saved"));
    QCoreApplication::sendPostedEvents(session.get());
    return session;
}

// One annotation of a saved file as the PDF layer reads it: its page, every key, and the
// decoded content of its normal appearance.
struct WrittenAnnotation {
    int page = 0;
    std::map<QByteArray, PdfValue> keys;
    QByteArray appearance;
    bool operator==(const WrittenAnnotation&) const = default;
};

// Which keys differ, for the failure message.
void PrintTo(const WrittenAnnotation& w, std::ostream* os) {
    *os << "page " << w.page << ", appearance of " << w.appearance.size() << " bytes, keys";
    for (const auto& [key, value] : w.keys) {
        *os << ' ' << key.toStdString();
        if (const std::optional<QByteArray> bytes = value.toBytes()) {
            *os << '(' << bytes->size() << ')';
        } else if (const std::optional<std::vector<double>> numbers = value.toNumbers()) {
            *os << '[';
            for (double n : *numbers) {
                *os << n << ' ';
            }
            *os << ']';
        } else if (const std::optional<int> number = value.toReference()) {
            *os << '=' << *number << 'R';
        }
    }
}

// Equal annotation by annotation, naming the ones that differ.
::testing::AssertionResult sameAnnotations(const std::map<int, WrittenAnnotation>& a,
                                           const std::map<int, WrittenAnnotation>& b) {
    std::set<int> numbers;
    for (const auto& entry : a) {
        numbers.insert(entry.first);
    }
    for (const auto& entry : b) {
        numbers.insert(entry.first);
    }
    ::testing::AssertionResult result = ::testing::AssertionSuccess();
    for (int n : numbers) {
        const auto x = a.find(n), y = b.find(n);
        if (x == a.end() || y == b.end() || !(x->second == y->second)) {
            result = ::testing::AssertionFailure();
            result << "object " << n << ": " << (x == a.end() ? "missing" : ::testing::PrintToString(x->second))
                   << "\n  against " << (y == b.end() ? "missing" : ::testing::PrintToString(y->second));
            if (x != a.end() && y != b.end()) {
                result << "\n  differing:";
                for (const auto& [key, value] : x->second.keys) {
                    const auto other = y->second.keys.find(key);
                    if (other == y->second.keys.end() || !(other->second == value)) {
                        result << ' ' << key.toStdString();
                    }
                }
                if (x->second.appearance != y->second.appearance) {
                    result << " appearance";
                }
            }
            result << "\n";
        }
    }
    return result;
}

std::map<int, WrittenAnnotation> writtenAnnotations(const QString& path) {
    std::map<int, WrittenAnnotation> written;
    const std::optional<PdfDocument> doc = PdfDocument::open(path);
    if (!doc) {
        ADD_FAILURE() << "saved file does not open";
        return written;
    }
    for (int p = 0; p < doc->pageCount(); ++p) {
        for (const PdfAnnotation& a : doc->page(p)->annotations()) {
            WrittenAnnotation& w = written[a.objectNumber()];
            w.page = p;
            w.keys = annotationKeys(a);
            // Read as the page itself, whose /Annots changes with any annotation of the page.
            w.keys.erase("P");
            const std::optional<PdfValue> ap = a.value("AP");
            const PdfValue* normal = ap ? ap->member("N") : nullptr;
            if (normal) {
                w.appearance = doc->streamData(*normal).value_or(QByteArray("unreadable"));
            }
        }
    }
    return written;
}

qint64 sizeOf(const QString& path) { return QFileInfo(path).size(); }

// The markups' annotations: without the scale store, which a new session makes anew.
std::map<int, WrittenAnnotation> markupAnnotations(std::map<int, WrittenAnnotation> written) {
    std::erase_if(written, [](const auto& entry) {
        const auto name = entry.second.keys.find("NM");
        return name != entry.second.keys.end() && name->second == PdfValue::text(ostrel::AnnotationSerializer::scaleStoreName());
    });
    return written;
}

// Saving a document that did not change writes the same file again: the same annotations, with
// the same objects, and the same number of bytes.
TEST(SessionSavingTest, SavingTwiceWithoutAnEditWritesTheSameFile) {
    const struct {
        const char* name;
        std::function<std::unique_ptr<DocumentSession>(const QString& folder)> make;
    } cases[] = {
        {"markups just drawn", [](const QString&) { return sessionWith(sheetOnTwoPages()); }},
        {"with a page scale",
         [](const QString&) {
             auto session = sessionWith(sheetOnTwoPages());
             EXPECT_TRUE(session->applyScale(quarterInch(), {0, 1}));
             return session;
         }},
        {"a file saved before, opened again",
         [](const QString& folder) {
             auto session = sessionWith(sheetOnTwoPages());
             EXPECT_TRUE(session->applyScale(quarterInch(), {1}));
             save(*session, folder + "/before.pdf");
             return reopen(folder + "/before.pdf");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        auto session = c.make(dir.path());
        const QString first = dir.filePath("first.pdf"), second = dir.filePath("second.pdf");
        save(*session, first);
        save(*session, second);
        EXPECT_EQ(sizeOf(second), sizeOf(first));
        const std::map<int, WrittenAnnotation> before = writtenAnnotations(first);
        EXPECT_EQ(before.size(), std::size_t(session->state().markups.size()) + (session->state().scales.isEmpty() ? 0 : 1));
        EXPECT_TRUE(sameAnnotations(writtenAnnotations(second), before));
        EXPECT_EQ(reopen(second)->state(), session->state());
    }
}

// After one edit a save writes again only the edited markup's annotation: every other one keeps
// its object, its keys and its appearance, and the file reads back as the session holds it.
TEST(SessionSavingTest, AfterAnEditOnlyTheEditedMarkupsAnnotationChangesInTheFile) {
    const struct {
        const char* name;
        MarkupKind kind;
        std::function<MarkupCommand(const Markup&)> edit;
        bool removed;
        bool added;
    } cases[] = {
        {"a line moved", MarkupKind::line,
         [](const Markup& m) {
             return MarkupCommand::replaceMarkup(m, ostrel::MarkupTransform::translated(m, {20, -30}, std::nullopt));
         },
         false, false},
        {"a text box recoloured", MarkupKind::textBox,
         [](const Markup& m) {
             Markup after = m;
             after.style.stroke = ostrel::RGBA{0.1, 0.6, 0.2, 1};
             after.style.fill.reset();
             return MarkupCommand::replaceMarkup(m, after);
         },
         false, false},
        {"a polygon deleted", MarkupKind::polygon, [](const Markup& m) { return MarkupCommand::removeMarkup(m.id, m, 0); },
         true, false},
        {"a count added", MarkupKind::count,
         [](const Markup& m) {
             Markup added = ostrel::MarkupTransform::translated(m, {10, 10}, std::nullopt);
             added.id = QUuid::createUuid();
             return MarkupCommand::addMarkup(added);
         },
         false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        auto session = sessionWith(sheetOnTwoPages());
        const QString first = dir.filePath("first.pdf"), second = dir.filePath("second.pdf");
        save(*session, first);
        // On the last page: a markup added there reads back at the end of the markups.
        const Markup edited = markupOfKind(*session, c.kind, 1);
        const int editedNumber = session->annotationMap().value(edited.id)->objectNumber();
        session->perform(c.edit(edited));
        save(*session, second);

        std::map<int, WrittenAnnotation> before = writtenAnnotations(first);
        std::map<int, WrittenAnnotation> after = writtenAnnotations(second);
        if (c.added) {
            ASSERT_EQ(after.size(), before.size() + 1);
            EXPECT_FALSE(before.contains(after.rbegin()->first)); // a new object, at the page's end
            after.erase(after.rbegin()->first);
        } else if (!c.removed) {
            ASSERT_TRUE(after.contains(editedNumber)); // written again on the same object
            EXPECT_NE(after[editedNumber], before[editedNumber]);
            EXPECT_NE(after[editedNumber].appearance, before[editedNumber].appearance);
        }
        if (!c.added) {
            before.erase(editedNumber);
            after.erase(editedNumber);
        }
        EXPECT_TRUE(sameAnnotations(after, before));
        EXPECT_EQ(reopen(second)->state(), session->state());
        EXPECT_TRUE(holdsInvariants(*session, {}));
    }
}

// A file this program saved, opened again and saved without an edit, is written as it was: its
// markup annotations are taken as they are when they hold what a save writes for their markups,
// and only one that another program changed is written anew.
TEST(SessionSavingTest, AFileSavedBeforeIsWrittenAgainAsItWasUnlessAnotherProgramChangedIt) {
    QTemporaryDir dir;
    auto session = sessionWith(sheetOnTwoPages());
    EXPECT_TRUE(session->applyScale(quarterInch(), {1}));
    const QString before = dir.filePath("before.pdf");
    save(*session, before);
    const Markup line = markupOfKind(*session, MarkupKind::line, 1);
    const int lineNumber = session->annotationMap().value(line.id)->objectNumber();

    // Another program turns the line red, keeping the payload.
    const QString changed = dir.filePath("changed.pdf");
    {
        PdfDocument doc = *PdfDocument::open(before);
        for (PdfAnnotation a : doc.page(1)->annotations()) {
            if (a.objectNumber() == lineNumber) {
                EXPECT_TRUE(a.setValue("C", PdfValue::numbers({1, 0, 0})));
            }
        }
        ASSERT_TRUE(doc.save(changed));
    }

    for (const QString& opened : {before, changed}) {
        SCOPED_TRACE(opened.toStdString());
        auto again = reopen(opened);
        EXPECT_EQ(again->state(), session->state());
        const QString resaved = dir.filePath("resaved.pdf");
        save(*again, resaved);
        std::map<int, WrittenAnnotation> was = markupAnnotations(writtenAnnotations(before));
        std::map<int, WrittenAnnotation> is = markupAnnotations(writtenAnnotations(resaved));
        if (opened == before) {
            // The new store's object number is all that is added.
            EXPECT_NEAR(sizeOf(resaved), sizeOf(before), 64);
            EXPECT_TRUE(sameAnnotations(is, was));
        } else {
            // The line is made anew from its markup, its own colour again, and the page keeps
            // drawing order: what follows it is made anew after it. The other page is untouched.
            ASSERT_FALSE(is.contains(lineNumber));
            const PdfAnnotation made = again->annotationMap().value(line.id)->pdfAnnotation();
            EXPECT_EQ(is[made.objectNumber()].keys.at("C"), was[lineNumber].keys.at("C"));
            EXPECT_FALSE(is[made.objectNumber()].appearance.isEmpty());
            std::erase_if(was, [](const auto& entry) { return entry.second.page == 1; });
            std::erase_if(is, [](const auto& entry) { return entry.second.page == 1; });
            EXPECT_TRUE(sameAnnotations(is, was));
        }
        // Each page lists the markups' annotations in drawing order.
        for (int page = 0; page < 2; ++page) {
            QList<QUuid> listed, drawn;
            const QHash<QUuid, std::shared_ptr<KestrinMarkupAnnotation>> map = again->annotationMap();
            for (const PdfAnnotation& a : again->pdfDocument().page(page)->annotations()) {
                for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
                    if (it.value()->objectNumber() == a.objectNumber()) {
                        listed << it.key();
                    }
                }
            }
            for (const Markup& m : again->state().markups) {
                if (m.pageIndex == page) {
                    drawn << m.id;
                }
            }
            EXPECT_EQ(listed, drawn) << "page " << page;
        }
        EXPECT_EQ(reopen(resaved)->state(), session->state());
        EXPECT_TRUE(holdsInvariants(*again, {}));
    }
}

bool run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// pikepdf's interpreter: the system's, which the package installs into, before any other.
std::optional<QString> pythonWithPikepdf() {
    for (const QString& python : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
        if (run(python, {QStringLiteral("-c"), QStringLiteral("import pikepdf")})) {
            return python;
        }
    }
    return std::nullopt;
}

// A file written by saves that each wrote only what changed reads back exactly, also after qpdf
// and pikepdf have rewritten it, and other readers show it as they show the same markups written
// in one go by a new session.
TEST(SessionSavingTest, AFileSavedEditByEditReadsAsOneWrittenAtOnceInEveryReader) {
    QTemporaryDir dir;
    auto session = sessionWith(sheetOnTwoPages());
    EXPECT_TRUE(session->applyScale(quarterInch(), {0}));
    save(*session, dir.filePath("edited.pdf"));
    const Markup line = markupOfKind(*session, MarkupKind::line);
    session->perform(MarkupCommand::replaceMarkup(line, ostrel::MarkupTransform::translated(line, {15, 25}, std::nullopt)));
    const Markup box = markupOfKind(*session, MarkupKind::textBox, 1);
    Markup renamed = box;
    renamed.geometry = ostrel::MarkupGeometry::Text{box.geometry.as<ostrel::MarkupGeometry::Text>()->rect,
                                                   QString::fromUtf8("\u6e2c\u5b9a \U0001F4D0 check"), std::nullopt};
    session->perform(MarkupCommand::replaceMarkup(box, renamed));
    save(*session, dir.filePath("edited.pdf"));
    const QString edited = dir.filePath("edited.pdf");
    EXPECT_EQ(reopen(edited)->state(), session->state());

    // The same markups and scales, every annotation made and drawn by one save.
    auto fresh = sessionWith(session->state().markups);
    EXPECT_TRUE(fresh->applyScale(quarterInch(), {0}));
    save(*fresh, dir.filePath("fresh.pdf"));

    bool ranAReader = false;
    for (int page = 1; page <= 2; ++page) {
        const QString number = QString::number(page);
        for (const QString& name : {QStringLiteral("edited"), QStringLiteral("fresh")}) {
            const QString file = dir.filePath(name + ".pdf");
            ranAReader |= run(QStringLiteral("pdftoppm"), {"-r", "72", "-f", number, "-l", number, "-singlefile", "-png",
                                                           file, dir.filePath(name + "-poppler")});
            ranAReader |= run(QStringLiteral("mutool"), {"draw", "-q", "-r", "72", "-o",
                                                         dir.filePath(name + "-mupdf.png"), file, number});
        }
        for (const QString& reader : {QStringLiteral("poppler"), QStringLiteral("mupdf")}) {
            const QImage editedImage(dir.filePath("edited-" + reader + ".png"));
            const QImage freshImage(dir.filePath("fresh-" + reader + ".png"));
            if (freshImage.isNull()) {
                continue;
            }
            EXPECT_EQ(editedImage.convertToFormat(QImage::Format_RGB32), freshImage.convertToFormat(QImage::Format_RGB32))
                << reader.toStdString() << " page " << page;
        }
    }

    const std::optional<QString> python = pythonWithPikepdf();
    const struct {
        const char* name;
        QString program;
        QStringList arguments;
    } rewrites[] = {
        {"qpdf --linearize", QStringLiteral("qpdf"), {"--linearize", edited, dir.filePath("qpdf.pdf")}},
        {"a pikepdf save", python.value_or(QString()),
         {"-c", "import pikepdf, sys; pikepdf.open(sys.argv[1]).save(sys.argv[2])", edited, dir.filePath("pikepdf.pdf")}},
    };
    for (const auto& rewrite : rewrites) {
        SCOPED_TRACE(rewrite.name);
        if (rewrite.program.isEmpty() || !run(rewrite.program, rewrite.arguments)) {
            ADD_FAILURE() << "could not run " << rewrite.name << " (scripts/install-deps installs it)";
            continue;
        }
        EXPECT_EQ(reopen(rewrite.arguments.back())->state(), session->state());
    }
    if (!ranAReader) {
        GTEST_SKIP() << "neither pdftoppm nor mutool is installed";
    }
}

} // namespace
} // namespace kestrin
