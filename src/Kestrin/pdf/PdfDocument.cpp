/*
 * Opens, creates, saves and queries PDF documents through MuPDF. Opening goes in stages: the
 * file's bytes become a PdfSource, MuPDF parses that, the empty password and the page count are
 * tried, and only then does the document go into the shared PdfDocumentData that handles point to.
 * Operations on an open document first get the calling thread's context, then hold the data's
 * mutex while they touch MuPDF objects, with direct calls that may throw run inside guarded().
 * Temporary objects are declared outside the guarded step and dropped after it, so they are
 * released on failure too.
 */
#include "pdf/PdfDocument.h"

#include "pdf/FileIdentity.h"
#include "pdf/PdfOutlineItem.h"
#include "pdf/PdfPage.h"
#include "pdf/PdfTextHit.h"
#include "pdf/detail/PdfDocumentData.h"
#include "pdf/detail/PdfEmptyStreams.h"
#include "pdf/detail/PdfFileSaver.h"
#include "pdf/detail/PdfObjects.h"
#include "pdf/detail/PdfOutlineReader.h"
#include "pdf/detail/PdfPageGeometry.h"
#include "pdf/detail/PdfPageLabels.h"
#include "pdf/detail/PdfPageTree.h"
#include "pdf/detail/PdfPageText.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrin {

using namespace pdfdetail;

namespace {

const QString kNoContext = QStringLiteral("MuPDF could not start");
const QString kGivenUp = QStringLiteral("the reading was given up");

bool hasPdfHeader(QByteArrayView head) {
    // The whole marker must lie within the first 1024 bytes: one starting at offset 1019 is found,
    // one at 1020 is not. A shorter input, even an empty one, is searched as far as it goes.
    return head.first(std::min<qsizetype>(head.size(), 1024)).indexOf("%PDF-") >= 0;
}

// Unlocks an empty-password file and checks the page tree; drops the document and answers
// nullptr when either fails.
pdf_document* unlockAndCheck(fz_context* ctx, pdf_document* doc, QString* reason) {
    bool locked = false;
    // Stays -1 unless the count is reached, so a document that was locked or threw cannot pass for
    // one with zero pages, which is accepted.
    int pages = -1;
    const bool ok = guarded(
        ctx,
        [&] {
            if (pdf_needs_password(ctx, doc) && !pdf_authenticate_password(ctx, doc, "")) {
                locked = true;
            } else {
                pages = pdf_count_pages(ctx, doc);
            }
        },
        reason);
    if (ok && !locked && pages >= 0) {
        return doc;
    }
    // A refused password is no MuPDF error, so guarded() has no message for it and the reason is
    // set here.
    if (locked) {
        setReason(reason, QStringLiteral("the document needs a password"));
    }
    pdf_drop_document(ctx, doc);
    return nullptr;
}

// The caller holds the document mutex.
int countedPages(fz_context* ctx, PdfDocumentData& data) {
    // A negative count means not counted yet. A count that fails is stored as 0, so the document
    // then reads as having no pages and the walk is not tried again on the next call.
    if (data.pageCount < 0) {
        int count = 0;
        guarded(ctx, [&] { count = countPages(ctx, data.doc); });
        data.pageCount = std::max(count, 0);
    }
    return data.pageCount;
}

// Reads into bytes from `filled` on until the end of the file or until `until` bytes are there;
// false on a read error (errno tells).
bool readInto(int fd, QByteArray& bytes, qsizetype& filled, qsizetype until) {
    while (filled < until) {
        // A full buffer would make read() ask for zero bytes, and its answer of 0 would be taken
        // for the end of the file. Growing first keeps the two apart, also for a buffer that
        // starts out empty.
        if (filled == bytes.size()) {
            // Grown since it was measured.
            bytes.resize(bytes.size() + 64 * 1024);
        }
        const ssize_t n = ::read(fd, bytes.data() + filled, static_cast<size_t>(bytes.size() - filled));
        // A signal arrived before any byte was read; nothing is lost, so the same read is made
        // again.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            break;
        }
        filled += n;
    }
    return true;
}

// Where a document keeps its private copy of the file it was opened from: a folder of the
// user's on a disk (the temporary folder may live in memory).
QByteArray privateCopyFolder() {
    // The temporary folder serves only when the platform names no cache location. The name is
    // returned encoded because it goes to calls that take bytes, not a QString.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    folder = folder.isEmpty() ? QDir::tempPath() : folder + QStringLiteral("/Kestrin");
    QDir().mkpath(folder);
    return QFile::encodeName(folder);
}

// The source of a PDF file with the file's identity as it was read, through one descriptor: a
// private copy of the file, or its bytes in memory where no copy can be made. A file without a
// PDF header is not read beyond its first kilobyte.
std::unique_ptr<PdfSource> sourceOfPdfFile(const QString& path, std::optional<FileIdentity>* identity,
                                          QString* reason, const std::atomic<bool>* stop) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        setReason(reason, QString::fromLocal8Bit(std::strerror(errno)));
        return nullptr;
    }
    std::unique_ptr<PdfSource> source;
    struct stat status {};
    const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    // The size is known only for a regular file. A 300-byte file gets 300 bytes here; readInto
    // then grows the buffer once, meets the end of the file and leaves filled at 300, so only
    // bytes really read are checked for the header.
    QByteArray bytes(regular ? std::min<qsizetype>(status.st_size, 1024) : 0, Qt::Uninitialized);
    qsizetype filled = 0;
    if (!regular) {
        setReason(reason, QStringLiteral("not a regular file"));
    } else if (!readInto(fd, bytes, filled, 1024)) {
        setReason(reason, QString::fromLocal8Bit(std::strerror(errno)));
    } else if (!hasPdfHeader(QByteArrayView(bytes).first(filled))) {
        setReason(reason, QStringLiteral("not a PDF file"));
    } else if (const int copy = privateCopyOf(fd, privateCopyFolder(), stop); copy >= 0) {
        source = std::make_unique<PdfSource>(copy);
    } else if (stop && stop->load()) {
        // A copy can fail because stop was raised, and reading the whole file into memory would
        // then be the opposite of giving up. That is why stop is looked at before the fallback
        // below.
        setReason(reason, kGivenUp);
    } else {
        // The bytes already read stay in front and reading goes on behind them. The measured size
        // is only a first guess: readInto grows the buffer if the file has become longer, and the
        // truncate below cuts off the uninitialised tail if it has become shorter.
        bytes.resize(std::max<qsizetype>(filled, status.st_size));
        if (readInto(fd, bytes, filled, std::numeric_limits<qsizetype>::max())) {
            bytes.truncate(filled);
            source = std::make_unique<PdfSource>(std::move(bytes));
        } else {
            setReason(reason, QString::fromLocal8Bit(std::strerror(errno)));
        }
    }
    ::close(fd);
    // The identity comes from the fstat made before the bytes were read, and is given only
    // together with a source; on failure the caller's optional stays as it was.
    if (source) {
        *identity = FileIdentity::of(status);
    }
    return source;
}

// When a document's second reader of the same bytes starts opening (see PdfPage::render).
enum class RecorderStart { atOnce, forLongDocuments };

// Pages a document must claim before its recorder is made ready in the background.
constexpr int kLongDocument = 100;

// Uses the count the file claims, which spares a walk of the page tree: 99 pages start nothing,
// 100 start the recorder. A failed count leaves 0 and so starts nothing. It reads the document
// without the mutex, which holds only because openSource calls it before any handle exists and
// with no recorder started.
void warmRecorderOfLongDocument(fz_context* ctx, const std::shared_ptr<PdfDocumentData>& data) {
    int claimed = 0;
    guarded(ctx, [&] { claimed = pdf_count_pages(ctx, data->doc); });
    if (claimed >= kLongDocument) {
        warmRecorder(data);
    }
}

// The page tree's objects in order, trusted only where the claimed count and the walk agree,
// as MuPDF's lookup then finds the same objects; empty otherwise. Under the document mutex.
std::vector<pdf_obj*> trustedPageObjects(fz_context* ctx, pdf_document* doc, int count) {
    // The pointers are borrowed from the document: a caller that needs one after releasing the
    // mutex must keep it, as pages() does. With count 5 and a claim of 7, or a walk that finds 4,
    // the list comes back empty and callers look pages up by index instead. A document without
    // pages gives an empty list too.
    std::vector<pdf_obj*> objects;
    int claimed = -1;
    if (!guarded(ctx, [&] {
            claimed = pdf_count_pages(ctx, doc);
            objects = pageObjects(ctx, doc, count);
        }) ||
        claimed != count || int(objects.size()) != count) {
        objects.clear();
    }
    return objects;
}

// The document read from the source; null with the reason when it does not open.
std::shared_ptr<PdfDocumentData> openSource(std::unique_ptr<PdfSource> source, RecorderStart start, QString* reason,
                                            const std::atomic<bool>* stop = nullptr) {
    fz_context* ctx = threadContext();
    if (!ctx) {
        setReason(reason, kNoContext);
        return nullptr;
    }
    // The data exists before its document does, because a recorder started early needs the source.
    // Its doc stays null until the checks below have passed.
    auto shared = std::make_shared<PdfDocumentData>(nullptr);
    shared->source = std::move(source);
    // The recorder opens and finds its pages meanwhile, so the first render does not wait for
    // it; should the document not open, it goes with the data.
    if (start == RecorderStart::atOnce) {
        warmRecorder(shared);
    }
    pdf_document* doc = nullptr;
    fz_stream* stream = nullptr;
    const bool ok = guarded(
        ctx,
        [&] {
            stream = shared->source->open(ctx);
            // The flag belongs to the caller and is only sure to live during this call, while the
            // stream lives on with the document. It must therefore be detached again once the
            // document is open.
            PdfSource::stopReadingWhen(stream, stop);
            doc = pdf_open_document_with_stream(ctx, stream);
            // The document keeps the stream for what it reads later.
            PdfSource::stopReadingWhen(stream, nullptr);
        },
        reason);
    // Releases only this function's own reference; an opened document holds another. After a
    // failure the pointer may still be null, which the drop accepts.
    fz_drop_stream(ctx, stream);
    if (!ok) {
        // A recorder started above may still share this data, so the data is marked as one whose
        // document will not come.
        shared->abandoned = true;
        return nullptr;
    }
    // On failure unlockAndCheck has already dropped the document, so it must not be dropped again
    // here.
    doc = unlockAndCheck(ctx, doc, reason);
    if (!doc) {
        shared->abandoned = true;
        return nullptr;
    }
    {
        // With atOnce, a background thread may already be using the same data, so the document is
        // put in place under the mutex.
        std::lock_guard lock(shared->mutex);
        shared->doc = doc;
    }
    if (start == RecorderStart::forLongDocuments) {
        warmRecorderOfLongDocument(ctx, shared);
    }
    return shared;
}

} // namespace

std::optional<PdfDocument> PdfDocument::open(const QString& path, QString* reason, const std::atomic<bool>* stop) {
    std::optional<FileIdentity> identity;
    std::unique_ptr<PdfSource> source = sourceOfPdfFile(path, &identity, reason, stop);
    if (!source) {
        return std::nullopt;
    }
    std::shared_ptr<PdfDocumentData> data = openSource(std::move(source), RecorderStart::atOnce, reason, stop);
    if (!data) {
        return std::nullopt;
    }
    // Set before the first handle is returned, so no caller can see a document from a file without
    // its identity.
    data->sourceIdentity = identity;
    return PdfDocument(std::move(data));
}

std::optional<PdfDocument> PdfDocument::openData(const QByteArray& data, QString* reason) {
    if (!hasPdfHeader(data)) {
        setReason(reason, QStringLiteral("not a PDF file"));
        return std::nullopt;
    }
    // A document in memory gets its recorder early only from 100 claimed pages on, where open()
    // starts one at once. No stop flag is passed, so this opening cannot be given up.
    std::shared_ptr<PdfDocumentData> shared =
        openSource(std::make_unique<PdfSource>(data), RecorderStart::forLongDocuments, reason);
    if (!shared) {
        return std::nullopt;
    }
    return PdfDocument(std::move(shared));
}

std::optional<PdfDocument> PdfDocument::createBlank(QString* reason) {
    fz_context* ctx = threadContext();
    if (!ctx) {
        setReason(reason, kNoContext);
        return std::nullopt;
    }
    pdf_document* doc = nullptr;
    pdf_obj* resources = nullptr;
    pdf_obj* page = nullptr;
    fz_buffer* contents = nullptr;
    const bool ok = guarded(
        ctx,
        [&] {
            doc = pdf_create_document(ctx);
            resources = pdf_new_dict(ctx, doc, 1);
            contents = fz_new_buffer(ctx, 1);
            // 612 by 792 points is 8.5 by 11 inches at 72 points to the inch. The page gets
            // rotation 0 and an empty content buffer. pdf_add_page only makes the page object; the
            // insert that follows puts it into the page tree.
            page = pdf_add_page(ctx, doc, fz_make_rect(0, 0, 612, 792), 0, resources, contents);
            pdf_insert_page(ctx, doc, -1, page);
        },
        reason);
    // The document holds its own references to what it uses, so these local ones go in either
    // case. The document itself is dropped only on failure; otherwise PdfDocumentData takes it.
    pdf_drop_obj(ctx, page);
    pdf_drop_obj(ctx, resources);
    fz_drop_buffer(ctx, contents);
    if (!ok) {
        pdf_drop_document(ctx, doc);
        return std::nullopt;
    }
    return PdfDocument(std::make_shared<PdfDocumentData>(doc));
}

std::optional<FileIdentity> PdfDocument::sourceIdentity() const {
    return m_data->sourceIdentity;
}

bool PdfDocument::save(const QString& path, QString* reason) const {
    fz_context* ctx = threadContext();
    if (!ctx) {
        setReason(reason, kNoContext);
        return false;
    }
    // One lock covers both steps, so no edit can add another empty stream between the filling and
    // the writing. The filling works on the open document itself, although save() is const.
    std::lock_guard lock(m_data->mutex);
    if (!PdfEmptyStreams::fill(ctx, m_data->doc, reason)) {
        return false;
    }
    return PdfFileSaver::save(ctx, m_data->doc, path, reason);
}

int PdfDocument::pageCount() const {
    fz_context* ctx = threadContext();
    if (!ctx) {
        return 0;
    }
    std::lock_guard lock(m_data->mutex);
    return countedPages(ctx, *m_data);
}

int PdfDocument::pageRecordings() const {
    std::lock_guard lock(m_data->mutex);
    return m_data->recordings;
}

std::optional<PdfPage> PdfDocument::page(int index) const {
    fz_context* ctx = threadContext();
    if (!ctx || index < 0) {
        return std::nullopt;
    }
    std::lock_guard lock(m_data->mutex);
    if (index >= countedPages(ctx, *m_data)) {
        return std::nullopt;
    }
    pdf_obj* obj = nullptr;
    // The lookup only lends the object. The extra reference taken here is handed to PdfObjectRef,
    // which lets the page outlive this lock.
    const bool ok = guarded(ctx, [&] { obj = pdf_keep_obj(ctx, pdf_lookup_page_obj(ctx, m_data->doc, index)); });
    if (!ok || !obj) {
        return std::nullopt;
    }
    return PdfPage(std::make_shared<PdfObjectRef>(m_data, obj), index);
}

std::vector<PdfPage> PdfDocument::pages() const {
    std::vector<PdfPage> pages;
    fz_context* ctx = threadContext();
    if (!ctx) {
        return pages;
    }
    int count = 0;
    std::vector<pdf_obj*> objects;
    {
        // The lock ends with this block because the fallback below calls page(), which takes the
        // same mutex itself.
        std::lock_guard lock(m_data->mutex);
        count = countedPages(ctx, *m_data);
        objects = trustedPageObjects(ctx, m_data->doc, count);
        pages.reserve(static_cast<std::size_t>(objects.size()));
        for (std::size_t i = 0; i < objects.size(); ++i) {
            pages.emplace_back(PdfPage(std::make_shared<PdfObjectRef>(m_data, pdf_keep_obj(ctx, objects[i])), int(i)));
        }
    }
    if (pages.empty()) {
        for (int index = 0; index < count; ++index) {
            std::optional<PdfPage> p = page(index);
            if (!p) {
                // Stopping at the first page not found, rather than skipping it, keeps each page's
                // place in the list equal to its index.
                break;
            }
            pages.push_back(*p);
        }
    }
    return pages;
}

std::vector<PdfDocument::PageFrame> PdfDocument::pageFrames() const {
    std::vector<PageFrame> frames;
    fz_context* ctx = threadContext();
    if (!ctx) {
        return frames;
    }
    std::lock_guard lock(m_data->mutex);
    const int count = countedPages(ctx, *m_data);
    // The walk's objects where they are trusted; else each looked up as page() does.
    std::vector<pdf_obj*> objects = trustedPageObjects(ctx, m_data->doc, count);
    if (objects.empty()) {
        // Entries start as null, so a lookup that throws leaves a null behind and the loop below
        // still yields a frame for that index. The result has one frame for each counted page.
        objects.assign(std::size_t(std::max(count, 0)), nullptr);
        for (int i = 0; i < count; ++i) {
            guarded(ctx, [&] { objects[std::size_t(i)] = pdf_lookup_page_obj(ctx, m_data->doc, i); });
        }
    }
    frames.reserve(objects.size());
    for (pdf_obj* object : objects) {
        if (!object) {
            // The transform flips the y axis, since PDF counts upwards and Qt downwards: a point
            // at y = 792, the top edge, lands at 0, and y = 0 lands at 792.
            frames.push_back({QSizeF(612, 792), QTransform(1, 0, 0, -1, 0, 792)});
            continue;
        }
        const PdfPageFrame f = PdfPageFrame::of(ctx, object);
        frames.push_back({QSizeF(double(f.deviceBounds.x1) - f.deviceBounds.x0, double(f.deviceBounds.y1) - f.deviceBounds.y0),
                          QTransform(f.ctm.a, f.ctm.b, f.ctm.c, f.ctm.d, f.ctm.e, f.ctm.f)});
    }
    return frames;
}

std::vector<PdfTextHit> PdfDocument::search(const QString& needle, int maxHits) const {
    std::vector<PdfTextHit> hits;
    fz_context* ctx = threadContext();
    if (!ctx || needle.isEmpty()) {
        return hits;
    }
    // pageCount() takes the mutex itself, so it is called before the loop locks it for each page.
    const int pages = pageCount();
    for (int index = 0; index < pages; ++index) {
        std::optional<PdfPageText> text;
        {
            // Page by page, so renders on other threads are not held up for the whole search.
            std::lock_guard lock(m_data->mutex);
            text = PdfPageText::extract(ctx, m_data->doc, index);
        }
        if (!text) {
            continue;
        }
        // The next search starts behind the last hit, so hits do not overlap: "aa" in "aaaa" is
        // found at 0 and 2, not at 1. The mutex is free here, as the extracted text is a copy of
        // its own.
        for (qsizetype at = text->text.indexOf(needle, 0, Qt::CaseInsensitive); at >= 0;
             at = text->text.indexOf(needle, at + needle.size(), Qt::CaseInsensitive)) {
            // The hit carries the page's own spelling, which may differ from the needle in case.
            hits.push_back(PdfTextHit{index, text->text.mid(at, needle.size()),
                                      text->lineRects(at, at + needle.size())});
            if (maxHits > 0 && hits.size() >= static_cast<std::size_t>(maxHits)) {
                return hits;
            }
        }
    }
    return hits;
}

std::optional<QString> PdfDocument::pageLabel(int index) const {
    fz_context* ctx = threadContext();
    if (!ctx) {
        return std::nullopt;
    }
    std::lock_guard lock(m_data->mutex);
    // The index is checked under the mutex because the count may have to be worked out first.
    if (index < 0 || index >= countedPages(ctx, *m_data)) {
        return std::nullopt;
    }
    return PdfPageLabels::label(ctx, m_data->doc, index);
}

std::optional<PdfOutlineItem> PdfDocument::outlineRoot() const {
    fz_context* ctx = threadContext();
    if (!ctx) {
        return std::nullopt;
    }
    std::lock_guard lock(m_data->mutex);
    return PdfOutlineReader::read(ctx, m_data->doc);
}

std::optional<PdfValue> PdfDocument::addStream(const PdfDictionary& dictionary, const QByteArray& data,
                                               QString* reason) {
    fz_context* ctx = threadContext();
    if (!ctx) {
        setReason(reason, kNoContext);
        return std::nullopt;
    }
    std::lock_guard lock(m_data->mutex);
    pdf_document* doc = m_data->doc;
    const PdfValue value = PdfValue::dictionary(dictionary);
    int xrefLength = 0;
    // The value is checked against the length of the object table before anything is built, so a
    // refused one leaves the document unchanged.
    if (!guarded(ctx, [&] { xrefLength = pdf_xref_len(ctx, doc); }, reason) ||
        !PdfObjects::checkWritable(value, xrefLength, reason)) {
        return std::nullopt;
    }
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data.constData());
    const size_t size = static_cast<size_t>(data.size());
    pdf_obj* dict = nullptr;
    fz_buffer* buffer = nullptr;
    unsigned char* deflated = nullptr;
    pdf_obj* ref = nullptr;
    const bool ok = guarded(
        ctx,
        [&] {
            dict = PdfObjects::build(ctx, doc, value);
            // The bytes arrive plain, so filter entries from the caller's dictionary would
            // describe an encoding they do not have. The right entry is put back below if they are
            // deflated.
            pdf_dict_del(ctx, dict, PDF_NAME(Filter));
            pdf_dict_del(ctx, dict, PDF_NAME(DecodeParms));
            size_t deflatedSize = 0;
            deflated = fz_new_deflated_data(ctx, &deflatedSize, bytes, size, FZ_DEFLATE_DEFAULT);
            // Equal size counts as no gain. Empty data is stored plain, since no deflated size is
            // below 0.
            const bool smaller = deflatedSize < size;
            if (smaller) {
                buffer = fz_new_buffer_from_data(ctx, deflated, deflatedSize);
                // The buffer now owns these bytes; clearing the pointer keeps the fz_free below
                // from freeing them a second time.
                deflated = nullptr;
                pdf_dict_put(ctx, dict, PDF_NAME(Filter), PDF_NAME(FlateDecode));
            } else {
                buffer = fz_new_buffer_from_copied_data(ctx, bytes, size);
            }
            // The last argument tells MuPDF whether the bytes are already encoded as the
            // dictionary's Filter says.
            ref = pdf_add_stream(ctx, doc, buffer, dict, smaller ? 1 : 0);
        },
        reason);
    fz_free(ctx, deflated);
    fz_drop_buffer(ctx, buffer);
    pdf_drop_obj(ctx, dict);
    if (!ok) {
        return std::nullopt;
    }
    const int number = pdf_to_num(ctx, ref);
    pdf_drop_obj(ctx, ref);
    return PdfValue::reference(number);
}

std::optional<PdfValue> PdfDocument::resolve(const PdfValue& reference) const {
    fz_context* ctx = threadContext();
    const std::optional<int> number = reference.toReference();
    if (!ctx || !number) {
        return std::nullopt;
    }
    std::lock_guard lock(m_data->mutex);
    pdf_obj* ref = nullptr;
    pdf_obj* resolved = nullptr;
    const bool ok = guarded(ctx, [&] {
        // Object 0 heads the free list and is no usable object, so valid numbers run from 1 to the
        // table's length less one. Others leave resolved null and the answer absent.
        if (*number > 0 && *number < pdf_xref_len(ctx, m_data->doc)) {
            ref = pdf_new_indirect(ctx, m_data->doc, *number, reference.referenceGeneration());
            resolved = pdf_resolve_indirect(ctx, ref);
        }
    });
    std::optional<PdfValue> value;
    if (ok && resolved) {
        // The resolved object is borrowed, so it is read before ref is dropped and is not dropped
        // itself.
        value = PdfObjects::read(ctx, resolved);
    }
    pdf_drop_obj(ctx, ref);
    return value;
}

std::optional<QByteArray> PdfDocument::streamData(const PdfValue& reference, QString* reason) const {
    fz_context* ctx = threadContext();
    const std::optional<int> number = reference.toReference();
    if (!ctx || !number) {
        setReason(reason, ctx ? QStringLiteral("not a reference") : kNoContext);
        return std::nullopt;
    }
    std::lock_guard lock(m_data->mutex);
    pdf_obj* ref = nullptr;
    fz_buffer* buffer = nullptr;
    const bool ok = guarded(
        ctx,
        [&] {
            if (*number <= 0 || *number >= pdf_xref_len(ctx, m_data->doc)) {
                // Thrown rather than returned so that guarded() ends the step and the message can
                // reach the caller's reason.
                fz_throw(ctx, FZ_ERROR_GENERIC, "no object %d", *number);
            }
            ref = pdf_new_indirect(ctx, m_data->doc, *number, reference.referenceGeneration());
            if (!pdf_is_stream(ctx, ref)) {
                fz_throw(ctx, FZ_ERROR_GENERIC, "object %d is not a stream", *number);
            }
            buffer = pdf_load_stream(ctx, ref);
        },
        reason);
    std::optional<QByteArray> data;
    if (ok) {
        unsigned char* bytes = nullptr;
        const size_t size = fz_buffer_storage(ctx, buffer, &bytes);
        // Copies the bytes, as the buffer is dropped just below. An empty stream answers an empty
        // array, not an absent one.
        data = QByteArray(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size));
    }
    fz_drop_buffer(ctx, buffer);
    pdf_drop_obj(ctx, ref);
    return data;
}

std::optional<PdfDocument> PdfDocument::WeakRef::lock() const {
    // Taking a shared pointer first settles the matter in one step: either the data is gone, or it
    // stays alive for the new handle.
    std::shared_ptr<pdfdetail::PdfDocumentData> data = m_data.lock();
    if (!data) {
        return std::nullopt;
    }
    return PdfDocument(std::move(data));
}

bool PdfDocument::WeakRef::refersTo(const PdfDocument& document) const {
    const std::shared_ptr<pdfdetail::PdfDocumentData> data = m_data.lock();
    // The null test keeps an empty or expired reference from matching.
    return data && data == document.m_data;
}

} // namespace kestrin
