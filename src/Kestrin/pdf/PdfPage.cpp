#include "pdf/PdfPage.h"

#include "pdf/LargeImage.h"
#include "pdf/PdfBackgroundWork.h"
#include "pdf/detail/HeapRoom.h"
#include "pdf/detail/PdfDocumentData.h"
#include "pdf/detail/PdfObjects.h"
#include "pdf/detail/PdfPageGeometry.h"
#include "pdf/detail/PdfPageText.h"
#include "pdf/detail/PdfPathFilter.h"
#include "pdf/detail/PdfRenderBands.h"
#include "pdf/detail/PdfStripDevice.h"

#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <thread>
#include <unordered_map>
#include <unordered_set>


namespace kestrin {

using namespace pdfdetail;

namespace {

const QString kNoContext = QStringLiteral("MuPDF could not start");

// Larger renders are refused rather than risking a failed allocation deep inside MuPDF.
constexpr qint64 kMaxPixels = qint64(1) << 28;

QRectF toQRect(const fz_rect& r) {
    return QRectF(QPointF(r.x0, r.y0), QPointF(r.x1, r.y1));
}

bool sameAnnotation(fz_context* ctx, pdf_obj* entry, pdf_obj* annotation, int number) {
    return number != 0 ? pdf_to_num(ctx, entry) == number : entry == annotation;
}

// Object numbers of the /Annots entries a render draws (all but the skipped), in order: the
// key under which its display list is kept.
std::vector<int> drawnAnnotationsImpl(fz_context* ctx, pdf_obj* page, const std::vector<int>& skipped) {
    std::vector<int> drawn;
    pdf_obj* annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
    const int n = pdf_array_len(ctx, annots);
    for (int i = 0; i < n; ++i) {
        pdf_obj* entry = pdf_array_get(ctx, annots, i);
        const int number = pdf_to_num(ctx, entry);
        if (pdf_is_dict(ctx, entry) && !std::binary_search(skipped.begin(), skipped.end(), number)) {
            drawn.push_back(number);
        }
    }
    return drawn;
}

// Which annotations a recording draws: every one but the skipped, or (when `only` is set) just
// those (sorted object numbers).
struct AnnotationChoice {
    const std::vector<int>* skipped = nullptr;
    const std::vector<int>* only = nullptr;

    bool takes(int number) const {
        if (only) {
            return std::binary_search(only->begin(), only->end(), number);
        }
        return !std::binary_search(skipped->begin(), skipped->end(), number);
    }
};

// Strip lists a recording makes instead of the page's whole list: `count` strips of kStripRows
// pixel rows each at `scale` (none below two). `lists` holds them after a recording that
// succeeded, dropped with this.
struct StripLists {
    fz_context* ctx = nullptr;
    double scale = 0;
    int count = 0;
    std::vector<fz_display_list*> lists;

    explicit StripLists(fz_context* c) : ctx(c) {}
    ~StripLists() {
        for (fz_display_list* list : lists) {
            fz_drop_display_list(ctx, list);
        }
    }
    StripLists(const StripLists&) = delete;
    StripLists& operator=(const StripLists&) = delete;
};

static_assert(PdfPage::kStripRows == PdfDisplayListCache::kStripRows);

// Only a page this many strips tall or fewer at the render's scale is recorded in strips; a
// taller one would repeat every long line in too many of them.
constexpr int kMaxStrips = 16;

// Records the page content, then every annotation and widget chosen, into the page's whole
// list (returned) and into strips when asked; without `whole`, into the strips alone (null is
// returned; the strips tell whether it succeeded). A broken annotation or content stream leaves
// out only itself; an abort through the cookie leaves nothing.
fz_display_list* recordPage(fz_context* ctx, pdf_document* doc, int index, const AnnotationChoice& choice,
                            fz_cookie* cookie, StripLists* strips = nullptr, bool whole = true) {
    const int count = strips && strips->count > 1 ? strips->count : 0;
    if (!whole && !count) {
        return nullptr;
    }
    const float stripHeight = count ? float(PdfDisplayListCache::kStripRows / strips->scale) : 0;
    // A margin of two pixels keeps rounding from leaving a node out of a strip it reaches.
    const float margin = count ? float(2 / strips->scale) : 0;
    std::vector<fz_display_list*> stripLists(std::size_t(count), nullptr);
    std::vector<fz_device*> stripDevices(std::size_t(count), nullptr);
    fz_display_list** stripList = stripLists.data();
    fz_device** stripDevice = stripDevices.data();
    pdf_page* page = nullptr;
    fz_display_list* list = nullptr;
    fz_device* device = nullptr;
    fz_device* splitter = nullptr;
    bool ok = guarded(ctx, [&] {
        page = pdf_load_page(ctx, doc, index);
        const fz_rect bounds = fz_bound_page(ctx, &page->super);
        if (whole) {
            list = fz_new_display_list(ctx, bounds);
            device = fz_new_list_device(ctx, list);
        }
        for (int i = 0; i < count; ++i) {
            stripList[i] = fz_new_display_list(ctx, bounds);
            stripDevice[i] = fz_new_list_device(ctx, stripList[i]);
        }
        if (count) {
            splitter = newStripDevice(ctx, device, stripDevice, count, stripHeight, margin);
        }
    });
    fz_device* target = splitter ? splitter : device;
    if (ok) {
        guarded(ctx, [&] { fz_run_page_contents(ctx, &page->super, target, fz_identity, cookie); });
        auto drawAll = [&](pdf_annot* first, pdf_annot* (*next)(fz_context*, pdf_annot*)) {
            for (pdf_annot* annot = first; annot; annot = next(ctx, annot)) {
                if (choice.takes(pdf_to_num(ctx, pdf_annot_obj(ctx, annot)))) {
                    guarded(ctx, [&] { pdf_run_annot(ctx, annot, target, fz_identity, cookie); });
                }
            }
        };
        drawAll(pdf_first_annot(ctx, page), pdf_next_annot);
        drawAll(pdf_first_widget(ctx, page), pdf_next_widget);
        ok = guarded(ctx, [&] { fz_close_device(ctx, target); }) && !(cookie && __atomic_load_n(&cookie->abort, __ATOMIC_RELAXED));
    }
    fz_drop_device(ctx, splitter);
    fz_drop_device(ctx, device);
    for (fz_device* d : stripDevices) {
        fz_drop_device(ctx, d);
    }
    if (page) {
        fz_drop_page(ctx, &page->super);
    }
    const bool stripsMade = ok && count && std::none_of(stripLists.begin(), stripLists.end(),
                                                        [](fz_display_list* l) { return l == nullptr; });
    if (!stripsMade) {
        for (fz_display_list* l : stripLists) {
            fz_drop_display_list(ctx, l);
        }
    } else {
        for (fz_display_list* l : strips->lists) {
            fz_drop_display_list(ctx, l);
        }
        strips->lists = std::move(stripLists);
    }
    if (!ok) {
        fz_drop_display_list(ctx, list);
        return nullptr;
    }
    return list;
}

using AnnotationList = PdfDisplayListCache::AnnotationList;

// Annotation lists by object number, each holding a reference dropped with this.
struct AnnotationLists {
    fz_context* ctx = nullptr;
    std::unordered_map<int, AnnotationList> lists;

    explicit AnnotationLists(fz_context* c) : ctx(c) {}
    ~AnnotationLists() { clear(); }
    AnnotationLists(const AnnotationLists&) = delete;
    AnnotationLists& operator=(const AnnotationLists&) = delete;

    void clear() {
        for (auto& [number, kept] : lists) {
            fz_drop_display_list(ctx, kept.list);
        }
        lists.clear();
    }
    // Takes over the reference in `list`.
    void put(int number, const AnnotationList& list) {
        if (const auto [at, added] = lists.emplace(number, list); !added) {
            fz_drop_display_list(ctx, at->second.list);
            at->second = list;
        }
    }
    std::vector<int> missing(const std::vector<int>& drawn) const {
        std::vector<int> result;
        for (int number : drawn) {
            if (lists.count(number) == 0) {
                result.push_back(number);
            }
        }
        return result;
    }
};

// Records each annotation and widget of the page whose object number is in `only` (sorted)
// into a list of its own, drawn as recordPage draws it, into `recorded`. A run processor made
// for each annotation costs more than most appearances take to run: one serves them all but
// widgets and annotations that keep their orientation, which MuPDF checks and turns on its own.
// Each appearance runs inside its own saved graphics state, so the next starts from the same
// state a fresh processor would. False when the page does not load or the cookie aborts; a
// broken annotation leaves out only itself.
bool recordAnnotations(fz_context* ctx, pdf_document* doc, int index, const std::vector<int>& only, fz_cookie* cookie,
                       AnnotationLists& recorded) {
    pdf_page* page = nullptr;
    fz_default_colorspaces* defaults = nullptr;
    fz_matrix ctm = fz_identity;
    fz_rect bounds = fz_empty_rect;
    bool ok = guarded(ctx, [&] {
        page = pdf_load_page(ctx, doc, index);
        defaults = pdf_load_default_colorspaces(ctx, doc, page);
        fz_rect mediabox;
        pdf_page_transform(ctx, page, &mediabox, &ctm);
        bounds = fz_bound_page(ctx, &page->super);
    });
    fz_device* target = nullptr;
    fz_rect reached = fz_empty_rect;
    fz_device* forward = nullptr;
    pdf_processor* processor = nullptr;
    // What the shared processor may still emit when closed goes nowhere.
    auto dropShared = [&] {
        if (processor) {
            fz_device* const current = target;
            fz_device* sink = nullptr;
            guarded(ctx, [&] {
                sink = fz_new_device_of_size(ctx, sizeof(fz_device));
                target = sink;
                pdf_close_processor(ctx, processor);
                fz_close_device(ctx, sink);
            });
            target = current;
            fz_drop_device(ctx, sink);
        }
        pdf_drop_processor(ctx, processor);
        processor = nullptr;
        fz_drop_device(ctx, forward);
        forward = nullptr;
    };
    auto drawAll = [&](pdf_annot* first, pdf_annot* (*next)(fz_context*, pdf_annot*), bool widgets) {
        for (pdf_annot* annot = first; ok && annot; annot = next(ctx, annot)) {
            const int number = pdf_to_num(ctx, pdf_annot_obj(ctx, annot));
            if (!std::binary_search(only.begin(), only.end(), number)) {
                continue;
            }
            fz_display_list* list = nullptr;
            reached = fz_empty_rect;
            ok = guarded(ctx, [&] {
                list = fz_new_display_list(ctx, bounds);
                target = fz_new_list_device(ctx, list);
                if (!forward) {
                    forward = newForwardingDevice(ctx, &target, &reached);
                }
            });
            if (ok) {
                bool local = false;
                const bool drawn = guarded(ctx, [&] {
                    if (widgets || (pdf_annot_flags(ctx, annot) & PDF_ANNOT_IS_NO_ROTATE)) {
                        pdf_run_annot(ctx, annot, forward, fz_identity, cookie);
                        return;
                    }
                    if (!processor) {
                        processor = pdf_new_run_processor(ctx, forward, ctm, "View", nullptr, defaults, cookie);
                    }
                    if (defaults) {
                        fz_set_default_colorspaces(ctx, forward, defaults);
                    }
                    // As pdf_run_annot does: an annotation without an appearance gets one made,
                    // kept apart from the document's objects.
                    pdf_update_annot(ctx, annot);
                    pdf_annot_push_local_xref(ctx, annot);
                    local = true;
                    pdf_process_annot(ctx, processor, annot, cookie);
                });
                if (local) {
                    guarded(ctx, [&] { pdf_annot_pop_local_xref(ctx, annot); });
                }
                if (!drawn) {
                    // Whatever threw may have left the processor and the device in any state.
                    dropShared();
                }
                ok = guarded(ctx, [&] { fz_close_device(ctx, target); });
                recorded.put(number, {list, reached, widgets});
                list = nullptr;
            }
            fz_drop_device(ctx, target);
            target = nullptr;
            fz_drop_display_list(ctx, list);
        }
    };
    if (ok) {
        drawAll(pdf_first_annot(ctx, page), pdf_next_annot, false);
        drawAll(pdf_first_widget(ctx, page), pdf_next_widget, true);
    }
    if (ok) {
        // Those MuPDF does not draw as annotations (links) draw nothing.
        for (int number : only) {
            if (recorded.lists.count(number) == 0) {
                recorded.put(number, {});
            }
        }
    }
    dropShared();
    fz_drop_default_colorspaces(ctx, defaults);
    if (page) {
        fz_drop_page(ctx, &page->super);
    }
    return ok && !(cookie && __atomic_load_n(&cookie->abort, __ATOMIC_RELAXED));
}

// The pixels an annotation drawing within `bounds` may change, rendered through `ctm`: two
// more around, as what an edge covers in part reaches past its bounds.
fz_rect reachOf(const fz_rect& bounds, const fz_matrix& ctm) {
    return fz_expand_rect(fz_transform_rect(bounds, ctm), 2);
}

// Whether annotation lists stand in for the drawn annotations: each has an object number of
// its own to be kept by.
bool recordsAnnotationsApart(std::vector<int> drawn) {
    std::sort(drawn.begin(), drawn.end());
    return (drawn.empty() || drawn.front() != 0) && std::adjacent_find(drawn.begin(), drawn.end()) == drawn.end();
}

} // namespace

namespace pdfdetail {

bool openRecorder(fz_context* ctx, PdfDocumentData& data) {
    return openReader(ctx, data, data.recorder, data.recorderFailed);
}

bool openReader(fz_context* ctx, PdfDocumentData& data, pdf_document*& reader, bool& failed) {
    if (reader) {
        return true;
    }
    if (failed || !data.source) {
        return false;
    }
    fz_stream* stream = nullptr;
    pdf_document* doc = nullptr;
    const bool opened = guarded(ctx, [&] {
        stream = data.source->open(ctx);
        PdfSource::stopReadingWhen(stream, &data.abandoned);
        doc = pdf_open_document_with_stream(ctx, stream);
        if (pdf_needs_password(ctx, doc) && !pdf_authenticate_password(ctx, doc, "")) {
            fz_throw(ctx, FZ_ERROR_GENERIC, "locked");
        }
    });
    fz_drop_stream(ctx, stream);
    if (!opened) {
        pdf_drop_document(ctx, doc);
        failed = true;
        return false;
    }
    reader = doc;
    return true;
}

namespace {

// The layer's own background thread: it opens recorders and records pages ahead of need.
QThreadPool& backgroundPool() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(1);
        return p;
    }();
    return *pool;
}

} // namespace

void waitForBackgroundWork() {
    backgroundPool().waitForDone();
}

void warmRecorder(const std::shared_ptr<PdfDocumentData>& data) {
    backgroundPool().start([weak = std::weak_ptr<PdfDocumentData>(data)] {
        const std::shared_ptr<PdfDocumentData> data = weak.lock();
        fz_context* ctx = threadContext();
        if (!data || !ctx) {
            return;
        }
        std::lock_guard lock(data->recorderMutex);
        if (!openRecorder(ctx, *data)) {
            return;
        }
        // Finding the last page loads every page object before it in a flat tree.
        guarded(ctx, [&] {
            const int count = pdf_count_pages(ctx, data->recorder);
            if (count > 0) {
                pdf_lookup_page_obj(ctx, data->recorder, count - 1);
            }
        });
    });
}

} // namespace pdfdetail

namespace {

// Runs `record` on `reader`, the document's recorder or its annotation recorder (opened here on
// first use, `failed` set when it does not open), with page `index` holding exactly the
// annotations `drawn` (in the document's /Annots order) turned by `rotate` as the document has
// it. Sets `unusable` instead when the reader cannot stand in: it failed to open, or its page
// does not hold those annotations in that order (the document's /Annots changed). The caller
// holds the reader's mutex.
template <typename Record>
void recordOnRecorder(fz_context* ctx, PdfDocumentData& data, pdf_document*& reader, bool& failed, int index,
                      const std::vector<int>& drawn, int rotate, bool& unusable, Record&& record) {
    unusable = true;
    if (!openReader(ctx, data, reader, failed)) {
        return;
    }
    pdf_document* doc = reader;
    std::vector<int> held;
    const bool same = guarded(ctx, [&] {
        pdf_obj* page = pdf_lookup_page_obj(ctx, doc, index);
        pdf_obj* annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
        const int n = pdf_array_len(ctx, annots);
        for (int i = 0; i < n; ++i) {
            pdf_obj* entry = pdf_array_get(ctx, annots, i);
            const int number = pdf_to_num(ctx, entry);
            // The number first: an entry left out is never loaded (a page of a thousand
            // markups would otherwise parse them all once more here).
            if (std::find(drawn.begin(), drawn.end(), number) != drawn.end() && pdf_is_dict(ctx, entry)) {
                held.push_back(number);
            }
        }
        if (pdf_to_int(ctx, pdf_dict_get_inheritable(ctx, page, PDF_NAME(Rotate))) != rotate) {
            pdf_dict_put_int(ctx, page, PDF_NAME(Rotate), rotate);
        }
    });
    if (!same || held != drawn) {
        return;
    }
    unusable = false;
    std::vector<int> only = drawn;
    std::sort(only.begin(), only.end());
    // Loading a page loads every annotation on it, and a page of a thousand markups takes as
    // long to load as to draw: while it records, the recorder's page lists only the
    // annotations the recording draws.
    pdf_obj* page = nullptr;
    pdf_obj* original = nullptr;
    bool swapped = false;
    guarded(ctx, [&] {
        page = pdf_lookup_page_obj(ctx, doc, index);
        pdf_obj* annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
        const int n = pdf_array_len(ctx, annots);
        if (std::size_t(n) == drawn.size()) {
            return;
        }
        original = pdf_keep_obj(ctx, annots);
        pdf_obj* subset = pdf_dict_put_array(ctx, page, PDF_NAME(Annots), int(drawn.size()));
        swapped = true;
        for (int i = 0; i < n; ++i) {
            pdf_obj* entry = pdf_array_get(ctx, original, i);
            if (std::binary_search(only.begin(), only.end(), pdf_to_num(ctx, entry)) && pdf_is_dict(ctx, entry)) {
                pdf_array_push(ctx, subset, entry);
            }
        }
    });
    record(doc, only);
    if (swapped) {
        // Should this fail, the next recording finds other annotations there and records
        // from the document instead.
        guarded(ctx, [&] { pdf_dict_put(ctx, page, PDF_NAME(Annots), original); });
    }
    pdf_drop_obj(ctx, original);
}

// The page recorded from the document's recorder (opened here on first use), drawing exactly
// the annotations `drawn` (the document's own list for the render) turned by `rotate` as the
// document has it: its whole list, or (without `whole`) its strips alone. Sets `unusable`
// instead when the recorder cannot stand in: it failed to open, or its page does not hold those
// annotations in that order (the document's /Annots changed). The caller holds the recorder
// mutex.
fz_display_list* recordFromRecorder(fz_context* ctx, PdfDocumentData& data, int index, const std::vector<int>& drawn,
                                    int rotate, fz_cookie* cookie, StripLists* strips, bool whole, bool& unusable) {
    fz_display_list* list = nullptr;
    recordOnRecorder(ctx, data, data.recorder, data.recorderFailed, index, drawn, rotate, unusable,
                     [&](pdf_document* doc, const std::vector<int>& only) {
        list = recordPage(ctx, doc, index, AnnotationChoice{nullptr, &only}, cookie, strips, whole);
    });
    return list;
}

// The annotations `wanted` (in /Annots order) recorded each on its own from the annotation
// recorder, as recordFromRecorder records a page; false when the recording failed. The caller
// holds the annotation recorder's mutex.
bool recordAnnotationsFromRecorder(fz_context* ctx, PdfDocumentData& data, int index, const std::vector<int>& wanted,
                                   int rotate, fz_cookie* cookie, AnnotationLists& recorded, bool& unusable) {
    bool ok = false;
    recordOnRecorder(ctx, data, data.annotationRecorder, data.annotationRecorderFailed, index, wanted, rotate, unusable,
                     [&](pdf_document* doc, const std::vector<int>& only) {
        ok = recordAnnotations(ctx, doc, index, only, cookie, recorded);
    });
    return ok;
}

std::function<void()>& sideRecordingHook() {
    static std::function<void()> hook;
    return hook;
}

std::function<void(int)>& stripHook() {
    static std::function<void(int)> hook;
    return hook;
}

std::function<void(int, int)>& bandHook() {
    static std::function<void(int, int)> hook;
    return hook;
}

// Whether a list recorded from the recorder still shows the page: nothing it drew and not the
// page's rotation changed since `stamp`. A list of the page content alone (`contentOnly`)
// draws no annotation; else it draws all the page draws. The caller holds the document mutex.
bool unchangedSince(fz_context* ctx, const PdfDocumentData& data, pdf_obj* page, int index,
                    const std::vector<int>& drawn, const std::vector<int>& skipped, std::uint64_t stamp,
                    bool contentOnly = false) {
    auto editedAfter = [stamp](const std::unordered_map<int, std::uint64_t>& edits, int key) {
        const auto found = edits.find(key);
        return found != edits.end() && found->second > stamp;
    };
    if (editedAfter(data.rotationEdits, index)) {
        return false;
    }
    for (int number : drawn) {
        if (editedAfter(data.annotationEdits, number)) {
            return false;
        }
    }
    // Own annotations made meanwhile were never drawn by it.
    return contentOnly || drawnAnnotationsImpl(ctx, page, data.withOwnAnnotations(skipped)) == drawn;
}

// After a render recorded a page's strips alone, its whole list follows on the background
// thread, for renders at other scales or across strips, once no render of the document is
// under way; it belongs to the same recording. Kept when nothing it draws changed since
// `stamp`. The caller holds the document mutex.
void recordWholeLater(const std::shared_ptr<PdfObjectRef>& object, int index, std::vector<int> drawn,
                      std::vector<int> skip, int rotate, std::uint64_t stamp, bool contentOnly) {
    object->data->afterRenders.push_back([weak = std::weak_ptr<PdfObjectRef>(object), index, drawn = std::move(drawn),
                                          skip = std::move(skip), rotate, stamp, contentOnly] {
        const std::shared_ptr<PdfObjectRef> object = weak.lock();
        fz_context* ctx = threadContext();
        if (!object || !ctx) {
            return;
        }
        PdfDocumentData& data = *object->data;
        std::lock_guard recorderLock(data.recorderMutex);
        {
            std::lock_guard lock(data.mutex);
            if (fz_display_list* kept = data.displayLists.find(ctx, index, drawn)) {
                fz_drop_display_list(ctx, kept);
                return;
            }
        }
        bool unusable = false;
        fz_display_list* list = recordFromRecorder(ctx, data, index, drawn, rotate, nullptr, nullptr, true, unusable);
        std::lock_guard lock(data.mutex);
        if (list && !unusable && unchangedSince(ctx, data, object->obj, index, drawn, skip, stamp, contentOnly)) {
            data.displayLists.store(ctx, index, drawn, list);
        }
        fz_drop_display_list(ctx, list);
    });
}

// Counts a render as under way while it lives; the last one to end starts the work waiting
// for renders to end.
class RenderInFlight {
public:
    explicit RenderInFlight(PdfDocumentData& data) : m_data(data) {
        std::lock_guard lock(m_data.mutex);
        ++m_data.rendersInFlight;
    }
    ~RenderInFlight() {
        std::vector<std::function<void()>> waiting;
        {
            std::lock_guard lock(m_data.mutex);
            if (--m_data.rendersInFlight == 0) {
                waiting.swap(m_data.afterRenders);
            }
        }
        for (std::function<void()>& work : waiting) {
            backgroundPool().start(std::move(work));
        }
    }
    RenderInFlight(const RenderInFlight&) = delete;
    RenderInFlight& operator=(const RenderInFlight&) = delete;

private:
    PdfDocumentData& m_data;
};

} // namespace

} // namespace kestrin

namespace kestrin::pdfdetail {

struct PdfRenderCookieData {
    // MuPDF polls `abort` from the rendering thread; `requested` is what our side reads.
    fz_cookie cookie{};
    std::atomic<bool> requested{false};
    std::vector<int> drawn;  // written by the rendering thread before it answers
    // Where each drawn annotation may show at `scale` (see annotationsReaching), by object
    // number; none when the render drew them in one list with the page.
    double scale = 0;
    std::vector<std::pair<int, fz_rect>> reach;
};

} // namespace kestrin::pdfdetail

namespace kestrin {

PdfRenderCookie::PdfRenderCookie() : m_data(std::make_unique<PdfRenderCookieData>()) {}
PdfRenderCookie::~PdfRenderCookie() = default;

void PdfRenderCookie::abort() {
    m_data->requested.store(true);
    // A plain int by MuPDF's design: it is only ever set, and read between operations.
    __atomic_store_n(&m_data->cookie.abort, 1, __ATOMIC_RELAXED);
}

bool PdfRenderCookie::aborted() const {
    return m_data->requested.load();
}

std::vector<int> PdfRenderCookie::drawnAnnotations() const {
    return m_data->drawn;
}

std::vector<int> PdfRenderCookie::annotationsReaching(const QRect& pixels, std::vector<QRect>* areas) const {
    // Any pixel at all, with room around it for whoever moves or unites it.
    constexpr int kFar = 1 << 29;
    const QRect everywhere(QPoint(-kFar, -kFar), QPoint(kFar, kFar));
    std::vector<std::pair<int, QRect>> reaching;
    if (m_data->reach.size() != m_data->drawn.size()) {
        for (int number : m_data->drawn) {
            reaching.emplace_back(number, everywhere);
        }
    } else {
        const fz_rect area = fz_make_rect(float(pixels.left()), float(pixels.top()),
                                          float(pixels.left() + pixels.width()), float(pixels.top() + pixels.height()));
        for (const auto& [number, reach] : m_data->reach) {
            if (!fz_is_empty_rect(fz_intersect_rect(reach, area))) {
                const fz_irect r = fz_irect_from_rect(reach);
                const bool far = r.x0 <= -kFar || r.y0 <= -kFar || r.x1 >= kFar || r.y1 >= kFar;
                reaching.emplace_back(number, far ? everywhere : QRect(QPoint(r.x0, r.y0), QPoint(r.x1 - 1, r.y1 - 1)));
            }
        }
    }
    std::sort(reaching.begin(), reaching.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<int> numbers;
    numbers.reserve(reaching.size());
    for (const auto& [number, area] : reaching) {
        numbers.push_back(number);
        if (areas) {
            areas->push_back(area);
        }
    }
    return numbers;
}

std::vector<int> PdfPage::drawnAnnotations(const QSet<int>& skipped) const {
    fz_context* ctx = threadContext();
    if (!ctx) {
        return {};
    }
    std::vector<int> skip(skipped.begin(), skipped.end());
    std::sort(skip.begin(), skip.end());
    std::lock_guard lock(m_object->data->mutex);
    return drawnAnnotationsImpl(ctx, m_object->obj, m_object->data->withOwnAnnotations(std::move(skip)));
}

void PdfDocument::setSideRecordingHookForTesting(std::function<void()> hook) {
    sideRecordingHook() = std::move(hook);
}

void PdfDocument::setStripHookForTesting(std::function<void(int strip)> hook) {
    stripHook() = std::move(hook);
}

void PdfBackgroundWork::waitUntilIdle() {
    pdfdetail::waitForBackgroundWork();
}

void PdfDocument::setBandHookForTesting(std::function<void(int top, int bottom)> hook) {
    bandHook() = std::move(hook);
}

PdfDocument PdfPage::document() const {
    return PdfDocument(m_object->data);
}

QRectF PdfPage::mediaBox() const {
    fz_context* ctx = threadContext();
    if (!ctx) {
        return QRectF(0, 0, 612, 792);
    }
    std::lock_guard lock(m_object->data->mutex);
    return toQRect(PdfPageGeometry::of(ctx, m_object->obj).mediaBox);
}

QRectF PdfPage::cropBox() const {
    fz_context* ctx = threadContext();
    if (!ctx) {
        return QRectF(0, 0, 612, 792);
    }
    std::lock_guard lock(m_object->data->mutex);
    return toQRect(PdfPageGeometry::of(ctx, m_object->obj).cropBox);
}

int PdfPage::rotation() const {
    fz_context* ctx = threadContext();
    if (!ctx) {
        return 0;
    }
    std::lock_guard lock(m_object->data->mutex);
    return PdfPageGeometry::of(ctx, m_object->obj).rotation;
}

bool PdfPage::setRotation(int degrees, QString* reason) {
    fz_context* ctx = threadContext();
    if (!ctx) {
        setReason(reason, kNoContext);
        return false;
    }
    const int rotation = snapRotation(degrees);
    std::lock_guard lock(m_object->data->mutex);
    pdf_obj* page = m_object->obj;
    const bool ok = guarded(ctx, [&] { pdf_dict_put_int(ctx, page, PDF_NAME(Rotate), rotation); }, reason);
    m_object->data->displayLists.dropPage(ctx, m_index);
    m_object->data->rotationEdited(m_index);
    return ok;
}

QTransform PdfPage::transform() const {
    fz_context* ctx = threadContext();
    if (!ctx) {
        return QTransform(1, 0, 0, -1, 0, 792);
    }
    std::lock_guard lock(m_object->data->mutex);
    const fz_matrix m = PdfPageGeometry::of(ctx, m_object->obj).ctm;
    return QTransform(m.a, m.b, m.c, m.d, m.e, m.f);
}

QSizeF PdfPage::size() const {
    fz_context* ctx = threadContext();
    if (!ctx) {
        return QSizeF(612, 792);
    }
    std::lock_guard lock(m_object->data->mutex);
    return toQRect(PdfPageGeometry::of(ctx, m_object->obj).deviceBounds).size();
}

std::optional<PdfValue> PdfPage::value(QByteArrayView key) const {
    fz_context* ctx = threadContext();
    if (!ctx) {
        return std::nullopt;
    }
    const QByteArray name = pdfBareName(key).toByteArray();
    static const char* const inheritable[] = {"Resources", "MediaBox", "CropBox", "Rotate"};
    const bool inherits = std::any_of(std::begin(inheritable), std::end(inheritable),
                                      [&](const char* k) { return name == k; });
    std::lock_guard lock(m_object->data->mutex);
    pdf_obj* found = nullptr;
    pdf_obj* node = m_object->obj;
    for (int depth = 0; node && !found && depth < 64; ++depth) {
        found = pdf_dict_gets(ctx, node, name.constData());
        node = inherits ? pdf_dict_get(ctx, node, PDF_NAME(Parent)) : nullptr;
    }
    if (!found) {
        return std::nullopt;
    }
    PdfValue v = PdfObjects::read(ctx, found);
    if (v.isNull()) {
        return std::nullopt;
    }
    return v;
}

std::vector<PdfAnnotation> PdfPage::annotations() const {
    std::vector<PdfAnnotation> result;
    fz_context* ctx = threadContext();
    if (!ctx) {
        return result;
    }
    std::lock_guard lock(m_object->data->mutex);
    pdf_obj* annots = pdf_dict_get(ctx, m_object->obj, PDF_NAME(Annots));
    const int n = pdf_array_len(ctx, annots);
    for (int i = 0; i < n; ++i) {
        pdf_obj* entry = pdf_array_get(ctx, annots, i);
        if (!pdf_is_dict(ctx, entry)) {
            continue;
        }
        auto object = std::make_shared<PdfObjectRef>(m_object->data, pdf_keep_obj(ctx, entry));
        result.push_back(PdfAnnotation(std::move(object), pdf_to_num(ctx, entry)));
    }
    return result;
}

// From this many annotations read at once, the heap they take (parsed, and their values copied:
// about four kilobytes each) is made ready first (see HeapRoom).
constexpr int kHeapRoomFrom = 64;
constexpr std::size_t kHeapRoomEach = 4096;

void PdfPage::forEachAnnotation(const std::vector<const char*>& keys, const AnnotationReader& each) const {
    fz_context* ctx = threadContext();
    if (!ctx) {
        return;
    }
    std::lock_guard lock(m_object->data->mutex);
    pdf_obj* annots = pdf_dict_get(ctx, m_object->obj, PDF_NAME(Annots));
    const int n = pdf_array_len(ctx, annots);
    std::optional<HeapRoom> room;
    if (n >= kHeapRoomFrom) {
        room.emplace(std::size_t(n) * kHeapRoomEach);
    }
    for (int i = 0; i < n; ++i) {
        pdf_obj* entry = pdf_array_get(ctx, annots, i);
        pdf_obj* dict = pdf_resolve_indirect_chain(ctx, entry);
        if (!pdf_is_dict(ctx, dict)) {
            continue;
        }
        auto object = std::make_shared<PdfObjectRef>(m_object->data, pdf_keep_obj(ctx, entry));
        each(PdfAnnotation(std::move(object), pdf_to_num(ctx, entry)), PdfObjects::readMembers(ctx, dict, keys));
    }
}

std::optional<PdfAnnotation> PdfPage::createAnnotation(QByteArrayView subtype, QString* reason) {
    return newAnnotation(subtype, PdfKeyEdits(), reason, false);
}

std::optional<PdfAnnotation> PdfPage::createAnnotation(QByteArrayView subtype, const PdfKeyEdits& keys,
                                                       QString* reason) {
    return newAnnotation(subtype, keys, reason, false);
}

std::optional<PdfAnnotation> PdfPage::createOwnAnnotation(QByteArrayView subtype, const PdfKeyEdits& keys,
                                                          QString* reason) {
    return newAnnotation(subtype, keys, reason, true);
}

std::optional<PdfAnnotation> PdfPage::newAnnotation(QByteArrayView subtype, const PdfKeyEdits& keys,
                                                    QString* reason, bool own) {
    fz_context* ctx = threadContext();
    if (!ctx) {
        setReason(reason, kNoContext);
        return std::nullopt;
    }
    const QByteArray name = pdfBareName(subtype).toByteArray();
    if (name.isEmpty() || name.contains('\0')) {
        setReason(reason, QStringLiteral("not a valid subtype"));
        return std::nullopt;
    }
    std::lock_guard lock(m_object->data->mutex);
    pdf_document* doc = m_object->data->doc;
    pdf_obj* page = m_object->obj;
    pdf_obj* dict = nullptr;
    pdf_obj* ref = nullptr;
    bool ok = guarded(
        ctx,
        [&] {
            dict = pdf_new_dict(ctx, doc, 3 + static_cast<int>(keys.size()));
            pdf_dict_put(ctx, dict, PDF_NAME(Type), PDF_NAME(Annot));
            pdf_dict_put_name(ctx, dict, PDF_NAME(Subtype), name.constData());
            if (pdf_is_indirect(ctx, page)) {
                pdf_dict_put(ctx, dict, PDF_NAME(P), page);
            }
        },
        reason);
    if (ok) {
        // Written while the dictionary is a direct object of no one yet: no look-up through the
        // document for each key.
        PdfObjects::writeKeys(ctx, doc, dict, keys, nullptr);
        ok = guarded(
            ctx,
            [&] {
                ref = pdf_add_object(ctx, doc, dict);
                pdf_obj* annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
                if (!pdf_is_array(ctx, annots)) {
                    annots = pdf_dict_put_array(ctx, page, PDF_NAME(Annots), 1);
                }
                pdf_array_push(ctx, annots, ref);
            },
            reason);
    }
    pdf_drop_obj(ctx, dict);
    if (!ok) {
        pdf_drop_obj(ctx, ref);
        return std::nullopt;
    }
    const int number = pdf_to_num(ctx, ref);
    m_object->data->displayLists.dropAnnotation(ctx, number);
    if (!keys.isEmpty()) {
        m_object->data->annotationEdited(number);
    }
    if (own) {
        // Marked before the lock is let go: no render may see it on the page unmarked.
        std::vector<int>& numbers = m_object->data->ownAnnotations;
        numbers.insert(std::upper_bound(numbers.begin(), numbers.end(), number), number);
    }
    return PdfAnnotation(std::make_shared<PdfObjectRef>(m_object->data, ref), number);
}

void PdfPage::markOwnAnnotations(const std::vector<PdfAnnotation>& annotations) {
    std::lock_guard lock(m_object->data->mutex);
    std::vector<int>& numbers = m_object->data->ownAnnotations;
    for (const PdfAnnotation& annotation : annotations) {
        const int number = annotation.m_number;
        const auto at = std::lower_bound(numbers.begin(), numbers.end(), number);
        if (annotation.m_object->data == m_object->data && number != 0 && (at == numbers.end() || *at != number)) {
            numbers.insert(at, number);
        }
    }
}

bool PdfPage::addAnnotation(const PdfAnnotation& annotation, QString* reason) {
    fz_context* ctx = threadContext();
    if (!ctx) {
        setReason(reason, kNoContext);
        return false;
    }
    if (annotation.m_object->data != m_object->data) {
        setReason(reason, QStringLiteral("the annotation belongs to another document"));
        return false;
    }
    std::lock_guard lock(m_object->data->mutex);
    pdf_obj* page = m_object->obj;
    pdf_obj* entry = annotation.m_object->obj;
    const int number = annotation.m_number;
    pdf_obj* annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
    const int n = pdf_array_len(ctx, annots);
    for (int i = 0; i < n; ++i) {
        if (sameAnnotation(ctx, pdf_array_get(ctx, annots, i), entry, number)) {
            setReason(reason, QStringLiteral("the annotation is on the page already"));
            return false;
        }
    }
    const bool ok = guarded(
        ctx,
        [&] {
            if (!pdf_is_array(ctx, annots)) {
                annots = pdf_dict_put_array(ctx, page, PDF_NAME(Annots), 1);
            }
            pdf_array_push(ctx, annots, entry);
            if (pdf_is_indirect(ctx, page)) {
                pdf_dict_put(ctx, entry, PDF_NAME(P), page);
            }
        },
        reason);
    m_object->data->displayLists.dropAnnotation(ctx, number);
    m_object->data->annotationEdited(number);
    return ok;
}

bool PdfPage::removeAnnotation(const PdfAnnotation& annotation, QString* reason) {
    fz_context* ctx = threadContext();
    if (!ctx) {
        setReason(reason, kNoContext);
        return false;
    }
    if (annotation.m_object->data != m_object->data) {
        setReason(reason, QStringLiteral("the annotation belongs to another document"));
        return false;
    }
    std::lock_guard lock(m_object->data->mutex);
    pdf_obj* annots = pdf_dict_get(ctx, m_object->obj, PDF_NAME(Annots));
    pdf_obj* entry = annotation.m_object->obj;
    const int number = annotation.m_number;
    // The popup only exists to show its parent's text; it goes with it.
    pdf_obj* popup = pdf_dict_get(ctx, entry, PDF_NAME(Popup));
    const int popupNumber = pdf_to_num(ctx, popup);
    std::vector<int> doomed;
    bool found = false;
    for (int i = pdf_array_len(ctx, annots) - 1; i >= 0; --i) {
        pdf_obj* item = pdf_array_get(ctx, annots, i);
        if (sameAnnotation(ctx, item, entry, number)) {
            found = true;
            doomed.push_back(i);
        } else if (popup && sameAnnotation(ctx, item, popup, popupNumber)) {
            doomed.push_back(i);
        }
    }
    if (!found) {
        setReason(reason, QStringLiteral("the annotation is not on this page"));
        return false;
    }
    const int* indices = doomed.data();
    const std::size_t count = doomed.size();
    return guarded(
        ctx,
        [&] {
            for (std::size_t i = 0; i < count; ++i) {
                pdf_array_delete(ctx, annots, indices[i]);
            }
        },
        reason);
}

void PdfPage::removeAnnotations(const std::vector<PdfAnnotation>& annotations) {
    fz_context* ctx = threadContext();
    if (!ctx || annotations.empty()) {
        return;
    }
    std::lock_guard lock(m_object->data->mutex);
    pdf_obj* annots = pdf_dict_get(ctx, m_object->obj, PDF_NAME(Annots));
    const int n = pdf_array_len(ctx, annots);
    std::unordered_set<int> listed;
    std::unordered_set<pdf_obj*> listedDirect;
    for (int i = 0; i < n; ++i) {
        pdf_obj* item = pdf_array_get(ctx, annots, i);
        if (const int number = pdf_to_num(ctx, item)) {
            listed.insert(number);
        } else {
            listedDirect.insert(item);
        }
    }
    // Object numbers, and direct objects by identity, of the annotations on the page and of
    // their popups.
    std::unordered_set<int> numbers;
    std::unordered_set<pdf_obj*> direct;
    auto doom = [&](pdf_obj* object, int number) {
        if (number != 0) {
            numbers.insert(number);
        } else {
            direct.insert(object);
        }
    };
    for (const PdfAnnotation& annotation : annotations) {
        pdf_obj* entry = annotation.m_object->obj;
        const int number = annotation.m_number;
        if (annotation.m_object->data != m_object->data ||
            (number != 0 ? listed.count(number) == 0 : listedDirect.count(entry) == 0)) {
            continue;
        }
        doom(entry, number);
        // The popup only exists to show its parent's text; it goes with it.
        if (pdf_obj* popup = pdf_dict_get(ctx, entry, PDF_NAME(Popup))) {
            doom(popup, pdf_to_num(ctx, popup));
        }
    }
    std::vector<int> doomed;
    for (int i = n - 1; i >= 0; --i) {
        pdf_obj* item = pdf_array_get(ctx, annots, i);
        const int number = pdf_to_num(ctx, item);
        if (number != 0 ? numbers.count(number) > 0 : direct.count(item) > 0) {
            doomed.push_back(i);
        }
    }
    const int* indices = doomed.data();
    const std::size_t count = doomed.size();
    guarded(ctx, [&] {
        for (std::size_t i = 0; i < count; ++i) {
            pdf_array_delete(ctx, annots, indices[i]);
        }
    });
}

QRect PdfPage::pixelBounds(double scale) const {
    if (!std::isfinite(scale) || scale <= 0) {
        return {};
    }
    const QSizeF s = size() * scale;
    constexpr double limit = 1 << 30;
    if (!(s.width() < limit && s.height() < limit)) {
        return {};
    }
    // As MuPDF rounds a page's pixel box: out, ignoring slivers under a thousandth of a pixel.
    const int w = static_cast<int>(std::ceil(s.width() - 0.001));
    const int h = static_cast<int>(std::ceil(s.height() - 0.001));
    return QRect(0, 0, std::max(w, 0), std::max(h, 0));
}

QImage PdfPage::render(double scale, const QRect& pixels, const QSet<int>& skipped) const {
    return renderWith(scale, pixels, skipped, nullptr);
}

QImage PdfPage::render(double scale, const QRect& pixels, const QSet<int>& skipped, PdfRenderCookie& cookie) const {
    if (cookie.aborted()) {
        return {};
    }
    return renderWith(scale, pixels, skipped, cookie.m_data.get());
}

QImage PdfPage::renderWith(double scale, const QRect& pixels, const QSet<int>& skipped,
                           PdfRenderCookieData* cookieData) const {
    fz_cookie* cookie = cookieData ? &cookieData->cookie : nullptr;
    if (!std::isfinite(scale) || scale <= 0 || pixels.isEmpty() ||
        qint64(pixels.width()) * pixels.height() > kMaxPixels) {
        return {};
    }
    fz_context* ctx = threadContext();
    if (!ctx) {
        return {};
    }
    std::vector<int> skip(skipped.begin(), skipped.end());
    std::sort(skip.begin(), skip.end());

    // The strips this render would record (see below), kStripRows pixel rows each at its scale.
    StripLists strips(ctx);
    if (const int rows = pixelBounds(scale).height(), count = (rows + PdfDisplayListCache::kStripRows - 1) /
                                                                PdfDisplayListCache::kStripRows;
        count >= 2 && count <= kMaxStrips) {
        strips.scale = scale;
        strips.count = count;
    }
    const int top = pixels.top();
    const int bottom = pixels.top() + pixels.height();
    int strip = -1;

    PdfDocumentData& data = *m_object->data;
    const RenderInFlight inFlight(data);
    fz_display_list* list = nullptr;
    std::vector<int> drawn;
    std::uint64_t stamp = 0;
    int rotate = 0;
    // The annotations are recorded apart from the page content, each on its own (see
    // recordsAnnotationsApart): `key` is then the content's key, and `annotations` gathers
    // their lists. Else the page's one list draws them, under the key of what it draws.
    bool apart = false;
    std::vector<int> key;
    static const std::vector<int> kNone;
    AnnotationLists annotations(ctx);
    std::vector<int> missing;
    bool counted = false;
    // The caller holds the document mutex.
    auto countRecording = [&] {
        if (!counted) {
            ++data.recordings;
            counted = true;
        }
    };
    auto choice = [&] { return apart ? AnnotationChoice{nullptr, &kNone} : AnnotationChoice{&skip, nullptr}; };
    auto edited = [&](const std::vector<int>& numbers) {
        return std::any_of(numbers.begin(), numbers.end(),
                           [&](int number) { return data.annotationEdits.count(number) > 0; });
    };
    // Takes the kept lists of the annotations still missing; the caller holds the document mutex.
    auto takeKept = [&] {
        if (!apart) {
            return;
        }
        for (int number : missing) {
            AnnotationList kept;
            if (data.displayLists.findAnnotation(ctx, m_index, number, kept)) {
                annotations.put(number, kept);
            }
        }
        missing = annotations.missing(drawn);
    };
    // Records the missing annotations from the document itself and keeps them; the caller
    // holds the document mutex.
    auto recordMissingHere = [&] {
        std::vector<int> only = missing;
        std::sort(only.begin(), only.end());
        AnnotationLists fresh(ctx);
        countRecording();
        if (!recordAnnotations(ctx, data.doc, m_index, only, cookie, fresh)) {
            return false;
        }
        for (const auto& [number, recorded] : fresh.lists) {
            data.displayLists.storeAnnotation(ctx, m_index, number, recorded);
            annotations.put(number, {fz_keep_display_list(ctx, recorded.list), recorded.bounds, recorded.widget});
        }
        missing = annotations.missing(drawn);
        return true;
    };
    {
        // Recording touches the document; rasterising below only the list.
        std::lock_guard lock(data.mutex);
        skip = data.withOwnAnnotations(std::move(skip));
        drawn = drawnAnnotationsImpl(ctx, m_object->obj, skip);
        if (cookieData) {
            cookieData->drawn = drawn;
        }
        apart = recordsAnnotationsApart(drawn);
        key = apart ? std::vector<int>() : drawn;
        if (apart) {
            missing = drawn;
            takeKept();
        }
        list = data.displayLists.find(ctx, m_index, key, scale, top, bottom, &strip);
        stamp = data.editClock;
        const bool rotationRead = guarded(ctx, [&] {
            rotate = pdf_to_int(ctx, pdf_dict_get_inheritable(ctx, m_object->obj, PDF_NAME(Rotate)));
        });
        if (!list && (!data.source || !rotationRead || edited(key))) {
            list = recordPage(ctx, data.doc, m_index, choice(), cookie);
            countRecording();
            if (!list) {
                return {};
            }
            data.displayLists.store(ctx, m_index, key, list);
        }
        if (!missing.empty() && (!data.source || !rotationRead || edited(missing)) && !recordMissingHere()) {
            return {};
        }
    }
    bool unusable = false;
    // A render called off while it waits for another's recording answers at once, so that a
    // closing view or the quit never waits on that recording; false when called off.
    auto acquire = [&](std::unique_lock<std::mutex>& recorderLock) {
        if (!cookie) {
            recorderLock.lock();
        }
        while (!recorderLock.owns_lock() && !recorderLock.try_lock()) {
            if (__atomic_load_n(&cookie->abort, __ATOMIC_RELAXED)) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    };
    // The page content from the recorder, when no kept list serves.
    auto recordContent = [&] {
        {
            std::lock_guard lock(data.mutex);
            if (!list) {
                list = data.displayLists.find(ctx, m_index, key, scale, top, bottom, &strip);
            }
        }
        if (list || unusable) {
            return;
        }
        if (const std::function<void()>& hook = sideRecordingHook()) {
            hook();
        }
        // Rows within one strip record the strips alone, less than the whole page costs: this
        // render and the other rows of a first paint replay only their strip, and the whole
        // list follows in the background.
        const bool stripsAlone =
            strip < 0 && PdfDisplayListCache::stripOf(strips.scale, strips.count, scale, top, bottom) >= 0;
        list = recordFromRecorder(ctx, data, m_index, key, rotate, cookie, stripsAlone ? &strips : nullptr,
                                  !stripsAlone, unusable);
        std::lock_guard lock(data.mutex);
        countRecording();
        const bool recorded = stripsAlone ? !strips.lists.empty() : list != nullptr;
        if (recorded && !unusable && unchangedSince(ctx, data, m_object->obj, m_index, key, skip, stamp, apart)) {
            data.displayLists.store(ctx, m_index, key, list, strips.lists, strips.scale);
            if (stripsAlone) {
                recordWholeLater(m_object, m_index, key, skip, rotate, stamp, apart);
            }
        }
    };
    // The annotations still missing from the annotation recorder, those another render kept
    // meanwhile taken first; false when the recording failed.
    auto recordAnnotationsApart = [&] {
        std::unique_lock annotationLock(data.annotationRecorderMutex, std::defer_lock);
        if (!acquire(annotationLock)) {
            return false;
        }
        {
            std::lock_guard lock(data.mutex);
            takeKept();
        }
        if (missing.empty() || unusable) {
            return true;
        }
        AnnotationLists fresh(ctx);
        const bool ok = recordAnnotationsFromRecorder(ctx, data, m_index, missing, rotate, cookie, fresh, unusable);
        std::lock_guard lock(data.mutex);
        countRecording();
        if (unusable) {
            return true;
        }
        if (!ok) {
            return false;
        }
        // Kept unless it or the page's rotation changed meanwhile; this render shows it either
        // way, as it shows the page as it was when the render began.
        auto editedAfter = [stamp](const std::unordered_map<int, std::uint64_t>& edits, int number) {
            const auto found = edits.find(number);
            return found != edits.end() && found->second > stamp;
        };
        const bool turned = editedAfter(data.rotationEdits, m_index);
        for (const auto& [number, recorded] : fresh.lists) {
            if (!turned && !editedAfter(data.annotationEdits, number)) {
                data.displayLists.storeAnnotation(ctx, m_index, number, recorded);
            }
            annotations.put(number, {fz_keep_display_list(ctx, recorded.list), recorded.bounds, recorded.widget});
        }
        missing = annotations.missing(drawn);
        return true;
    };
    if (!list || !missing.empty()) {
        // A heavy page records for seconds: from the recorders, the document stays free for
        // everyone else meanwhile. The content and the annotations have a recorder each: while
        // one render records the page content, the next records the annotations instead of
        // waiting, and each then takes what the other kept. Neither recorder is held while the
        // other is waited for.
        std::unique_lock recorderLock(data.recorderMutex, std::defer_lock);
        const bool annotationsFirst = !list && !missing.empty() && !recorderLock.try_lock();
        if (annotationsFirst && !recordAnnotationsApart()) {
            return {};
        }
        if (!list) {
            // Renders of the page's other tiles queue here while one records it.
            if (!recorderLock.owns_lock() && !acquire(recorderLock)) {
                return {};
            }
            recordContent();
            recorderLock.unlock();
        }
        if (!annotationsFirst && !missing.empty() && !recordAnnotationsApart()) {
            fz_drop_display_list(ctx, list);
            return {};
        }
    }
    if (unusable) {
        // The recorder cannot stand in (the page's annotations changed meanwhile, or it did
        // not open): from the document, as it is now.
        std::lock_guard lock(data.mutex);
        skip = data.withOwnAnnotations(std::move(skip));
        drawn = drawnAnnotationsImpl(ctx, m_object->obj, skip);
        if (cookieData) {
            cookieData->drawn = drawn;
        }
        const bool wasApart = apart;
        apart = recordsAnnotationsApart(drawn);
        key = apart ? std::vector<int>() : drawn;
        if (!apart || !wasApart) {
            // Whatever was recorded drew other annotations.
            fz_drop_display_list(ctx, list);
            list = nullptr;
            for (fz_display_list* l : strips.lists) {
                fz_drop_display_list(ctx, l);
            }
            strips.lists.clear();
            annotations.clear();
        }
        if (!list && strips.lists.empty()) {
            list = recordPage(ctx, data.doc, m_index, choice(), cookie);
            countRecording();
            if (!list) {
                return {};
            }
            data.displayLists.store(ctx, m_index, key, list);
        }
        if (apart) {
            missing = drawn;
            takeKept();
            if (!missing.empty() && !recordMissingHere()) {
                fz_drop_display_list(ctx, list);
                return {};
            }
        }
    }
    // Recorded here in strips: this render's rows replay from their own.
    if (const int own = PdfDisplayListCache::stripOf(strips.scale, int(strips.lists.size()), scale, top, bottom);
        own >= 0) {
        fz_display_list* ownList = fz_keep_display_list(ctx, strips.lists[std::size_t(own)]);
        fz_drop_display_list(ctx, list);
        list = ownList;
        strip = own;
    }
    if (!list) {
        return {};
    }
    // In the order one recording of the page draws them: every annotation that is no widget in
    // /Annots order, then the widgets.
    std::vector<const AnnotationList*> drawnLists;
    for (const bool widgets : {false, true}) {
        for (int number : drawn) {
            const auto found = annotations.lists.find(number);
            if (found != annotations.lists.end() && found->second.list && found->second.widget == widgets) {
                drawnLists.push_back(&found->second);
            }
        }
    }
    const fz_matrix ctm = fz_scale(float(scale), float(scale));
    if (cookieData) {
        cookieData->scale = scale;
        cookieData->reach.clear();
        if (apart) {
            for (int number : drawn) {
                const auto found = annotations.lists.find(number);
                cookieData->reach.emplace_back(number, found == annotations.lists.end() ? fz_infinite_rect
                                                       : found->second.list ? reachOf(found->second.bounds, ctm)
                                                                            : fz_empty_rect);
            }
        }
    }
    if (const std::function<void(int)>& hook = stripHook(); hook && strip >= 0) {
        hook(strip);
    }

#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    // ARGB32 is B, G, R, A in memory here: MuPDF's BGR with alpha, premultiplied as well.
    QImage image = newLargeImage(pixels.size(), QImage::Format_ARGB32_Premultiplied);
    fz_colorspace* colorspace = fz_device_bgr(ctx);
#else
    QImage image = newLargeImage(pixels.size(), QImage::Format_RGBA8888_Premultiplied);
    fz_colorspace* colorspace = fz_device_rgb(ctx);
#endif
    if (image.isNull()) {
        fz_drop_display_list(ctx, list);
        return {};
    }
    const fz_irect area = fz_make_irect(pixels.left(), pixels.top(), pixels.left() + pixels.width(),
                                        pixels.top() + pixels.height());
    unsigned char* samples = image.bits();
    const std::size_t stride = static_cast<std::size_t>(image.bytesPerLine());
    // Draws rows y0 ..< y1 of the area into their part of the image.
    auto drawRows = [&](int y0, int y1) {
        const fz_irect band = fz_make_irect(area.x0, y0, area.x1, y1);
        unsigned char* rows = samples + static_cast<std::size_t>(y0 - area.y0) * stride;
        fz_pixmap* pixmap = nullptr;
        fz_device* device = nullptr;
        const bool ok = guarded(ctx, [&] {
            pixmap = fz_new_pixmap_with_bbox_and_data(ctx, colorspace, band, nullptr, 1, rows);
            fz_clear_pixmap_with_value(ctx, pixmap, 0xFF);
            device = PdfPathFilter::newDrawDevice(ctx, pixmap, band, cookie);
            const fz_rect clip = fz_rect_from_irect(band);
            fz_run_display_list(ctx, list, device, ctm, clip, cookie);
            for (const AnnotationList* annotation : drawnLists) {
                if (!fz_is_empty_rect(fz_intersect_rect(reachOf(annotation->bounds, ctm), clip))) {
                    fz_run_display_list(ctx, annotation->list, device, ctm, clip, cookie);
                }
            }
            fz_close_device(ctx, device);
        });
        fz_drop_device(ctx, device);
        fz_drop_pixmap(ctx, pixmap);
        if (const std::function<void(int, int)>& hook = bandHook(); hook && cookie) {
            hook(y0, y1);
        }
        return ok;
    };
    auto abortRequested = [&] { return cookie && __atomic_load_n(&cookie->abort, __ATOMIC_RELAXED); };
    bool ok = true;
    if (!cookie) {
        ok = drawRows(area.y0, area.y1);
    } else {
        // One band at a time, so an abort ends the render between bands even when one path
        // takes minutes to fill.
        for (PdfRenderBands bands(area.y0, area.y1); ok && !bands.done() && !abortRequested();) {
            const auto start = std::chrono::steady_clock::now();
            ok = drawRows(bands.top(), bands.bottom());
            bands.drawn(std::chrono::steady_clock::now() - start);
        }
    }
    fz_drop_display_list(ctx, list);
    if (!ok || abortRequested()) {
        return {};
    }
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    return image;
#else
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
#endif
}

QRectF PdfPage::contentBounds() const {
    fz_context* ctx = threadContext();
    if (!ctx) {
        return {};
    }
    PdfDocumentData& data = *m_object->data;
    std::lock_guard lock(data.mutex);
    bool hasContents = false;
    guarded(ctx, [&] { hasContents = pdf_dict_get(ctx, m_object->obj, PDF_NAME(Contents)) != nullptr; });
    if (!hasContents) {
        return {};
    }
    // The content is run straight from the page object, in user space: loading the page by its
    // number would walk the page tree each time, which made going through every page quadratic.
    fz_rect bounds = fz_empty_rect;
    fz_device* device = nullptr;
    pdf_processor* processor = nullptr;
    const bool ok = guarded(ctx, [&] {
        pdf_obj* page = m_object->obj;
        pdf_obj* contents = pdf_dict_get(ctx, page, PDF_NAME(Contents));
        pdf_obj* resources = pdf_dict_get_inheritable(ctx, page, PDF_NAME(Resources));
        device = fz_new_bbox_device(ctx, &bounds);
        processor = pdf_new_run_processor(ctx, device, fz_identity, "View", nullptr, nullptr, nullptr);
        pdf_process_contents(ctx, processor, data.doc, resources, contents, nullptr);
        pdf_close_processor(ctx, processor);
        fz_close_device(ctx, device);
    });
    pdf_drop_processor(ctx, processor);
    fz_drop_device(ctx, device);
    if (!ok || fz_is_empty_rect(bounds) || fz_is_infinite_rect(bounds)) {
        return {};
    }
    return toQRect(bounds);
}

std::vector<QRectF> PdfPage::textLineRects(const QRectF& rect) const {
    std::vector<QRectF> rects;
    fz_context* ctx = threadContext();
    if (!ctx) {
        return rects;
    }
    std::optional<PdfPageText> text;
    {
        std::lock_guard lock(m_object->data->mutex);
        text = PdfPageText::extract(ctx, m_object->data->doc, m_index);
    }
    if (!text) {
        return rects;
    }
    const QRectF device = text->toUser.inverted().mapRect(rect.normalized());
    int line = -1;
    QRectF box;
    auto flush = [&] {
        if (line >= 0) {
            rects.push_back(text->toUser.mapRect(box));
        }
    };
    for (std::size_t i = 0; i < text->boxes.size(); ++i) {
        const int l = text->lineOf[i];
        if (l < 0 || !text->boxes[i].intersects(device)) {
            continue;
        }
        if (l != line) {
            flush();
            line = l;
            box = text->boxes[i];
        } else {
            box = box.united(text->boxes[i]);
        }
    }
    flush();
    return rects;
}

PdfTextLayout PdfPage::textLayout() const {
    fz_context* ctx = threadContext();
    if (!ctx) {
        return {};
    }
    std::optional<PdfPageText> text;
    {
        std::lock_guard lock(m_object->data->mutex);
        text = PdfPageText::extract(ctx, m_object->data->doc, m_index);
    }
    if (!text) {
        return {};
    }
    return PdfTextLayout(std::make_shared<const PdfPageText>(std::move(*text)));
}

PdfTextRange PdfPage::textBetween(const QPointF& from, const QPointF& to) const {
    return textLayout().between(from, to);
}

} // namespace kestrin
