#include "session/DocumentSession.h"

#include "annotations/AnnotationBridge.h"
#include "annotations/AnnotationFlags.h"
#include "annotations/AnnotationSerializer.h"
#include "annotations/KestrinMarkupAnnotation.h"
#include "annotations/MarkupAppearance.h"
#include "pdf/PdfPage.h"
#include "session/PdfViewPort.h"
#include "thumbnails/ThumbnailGrid.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEvent>
#include <QThread>
#include <QThreadPool>
#include <QTimeZone>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace kestrin {

using ostrel::DocumentMarkupState;
using ostrel::Markup;
using ostrel::MarkupCommand;
using ostrel::PageScale;

namespace {

QEvent::Type importSyncEvent() {
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

// Pages looked up once per pass: a sync touches thousands of markups on a few pages.
class PageLookup {
public:
    explicit PageLookup(const PdfDocument& document) : m_document(document) {}

    // A handle (cheap to copy): references into the table would not survive its growth.
    std::optional<PdfPage> operator[](int index) {
        auto it = m_pages.constFind(index);
        if (it == m_pages.constEnd()) {
            it = m_pages.insert(index, m_document.page(index));
        }
        return *it;
    }

private:
    const PdfDocument& m_document;
    QHash<int, std::optional<PdfPage>> m_pages;
};

struct SpecRequest {
    const Markup* markup;
    std::optional<PageScale> scale;
    bool creates = false; // no annotation yet: the keys of a new one are made
};

// What the main thread writes for a markup: the keys of a new annotation, or the record an
// annotation is updated from.
struct Prepared {
    ostrel::AnnotationSpec spec;
    PdfKeyEdits keys;
};

// Workers of the global pool helping with a job while it is open. closeCrew() shuts the job and
// returns once none runs any more; a worker that starts late finds it closed and leaves at once.
struct Crew {
    std::mutex mutex;
    std::condition_variable finished;
    int running = 0;
    bool closed = false;
};

template <typename Job, typename Run>
void startCrew(const std::shared_ptr<Job>& job, int helpers, const Run& run) {
    for (int h = 0; h < helpers; ++h) {
        QThreadPool::globalInstance()->start([job, run] {
            {
                std::lock_guard lock(job->mutex);
                if (job->closed) {
                    return;
                }
                ++job->running;
            }
            run(*job);
            std::lock_guard lock(job->mutex);
            if (--job->running == 0) {
                job->finished.notify_all();
            }
        });
    }
}

void closeCrew(Crew& crew) {
    std::unique_lock lock(crew.mutex);
    crew.closed = true;
    crew.finished.wait(lock, [&] { return crew.running == 0; });
}

// Runs this long or longer are shared with workers.
constexpr size_t kMadeOnWorkersFrom = 64;

// The import's annotations are made on the main thread a few milliseconds at a time, so that
// the window answers meanwhile. The time is looked at after every one: one may wait for the
// document while a render holds it.
constexpr qint64 kImportSliceNs = 4'000'000;

// Calls work(begin, end) over chunks of 0 ..< count on the calling thread and, for long runs,
// on workers of the global pool. Returns only once no worker runs any more.
void forEachChunk(size_t count, const std::function<void(size_t, size_t)>& work) {
    constexpr size_t chunk = 16;
    if (count < kMadeOnWorkersFrom) {
        work(0, count);
        return;
    }

    struct Job : Crew {
        std::atomic<size_t> next{0};
    };
    const auto job = std::make_shared<Job>();
    const auto run = [count, &work](Job& j) {
        for (;;) {
            const size_t begin = j.next.fetch_add(chunk);
            if (begin >= count) {
                return;
            }
            work(begin, std::min(begin + chunk, count));
        }
    };

    const int helpers =
        std::min({7, std::max(0, QThread::idealThreadCount() - 1), static_cast<int>(count / (2 * chunk))});
    startCrew(job, helpers, run);
    run(*job);
    closeCrew(*job);
}

// Makes items 0 ..< count with make(begin, end), in chunks, and hands each to use(index) on the
// calling thread in order as soon as its chunk is made. Long runs are made on workers of the
// global pool too, so the calling thread uses the first items while the workers make the rest.
// It makes chunks itself whenever the one it needs next is not made yet and some are left, and
// so never waits for a worker that has not started. Returns only once no worker runs any more.
void makeAndUseInOrder(size_t count, const std::function<void(size_t, size_t)>& make,
                       const std::function<void(size_t)>& use) {
    constexpr size_t chunk = 16;
    if (count < kMadeOnWorkersFrom) {
        make(0, count);
        for (size_t i = 0; i < count; ++i) {
            use(i);
        }
        return;
    }

    const size_t chunks = (count + chunk - 1) / chunk;
    struct Job : Crew {
        explicit Job(size_t chunks) : made(std::make_unique<std::atomic<bool>[]>(chunks)) {}
        std::atomic<size_t> next{0}; // the first chunk nobody has taken up
        std::unique_ptr<std::atomic<bool>[]> made;
    };
    const auto job = std::make_shared<Job>(chunks);
    const auto makeChunk = [count, &make](Job& j, size_t c) {
        make(c * chunk, std::min((c + 1) * chunk, count));
        j.made[c].store(true, std::memory_order_release);
        j.made[c].notify_one();
    };
    const auto run = [chunks, &makeChunk](Job& j) {
        for (size_t c = j.next.fetch_add(1); c < chunks; c = j.next.fetch_add(1)) {
            makeChunk(j, c);
        }
    };

    // Making an item costs the workers about one and a half times what using it costs here:
    // three keep ahead and leave the other cores free.
    const int helpers = std::min(3, std::max(0, QThread::idealThreadCount() - 1));
    startCrew(job, helpers, run);
    for (size_t c = 0; c < chunks; ++c) {
        while (!job->made[c].load(std::memory_order_acquire)) {
            // Rather than wait while chunks are left, the next one nobody has taken up is made
            // here: c itself when the workers have not come to it (or not started at all).
            if (job->next.load() < chunks) {
                if (const size_t free = job->next.fetch_add(1); free < chunks) {
                    makeChunk(*job, free);
                }
            } else {
                job->made[c].wait(false, std::memory_order_acquire);
            }
        }
        for (size_t i = c * chunk; i < std::min((c + 1) * chunk, count); ++i) {
            use(i);
        }
    }
    closeCrew(*job);
}

// What an annotation of the file holds for the session: page scales, a markup, or neither.
struct ImportedAnnotation {
    std::optional<QMap<int, PageScale>> scales;
    std::optional<Markup> markup;
    bool adopted = false; // made from another program's standard keys
};

ImportedAnnotation importedFrom(const std::vector<std::optional<PdfValue>>& values, int pageIndex) {
    const ostrel::AnnotationSpec spec = AnnotationBridge::read(values);
    ImportedAnnotation result;
    result.scales = ostrel::AnnotationSerializer::scales(spec);
    if (!result.scales) {
        result.markup = ostrel::AnnotationSerializer::markup(spec, pageIndex, result.adopted);
    }
    return result;
}

// What the annotations of a page hold, made from the values of AnnotationBridge::readKeys() they
// were read with (on several threads when there are many: nothing here touches the document).
// Each run of results is allocated by the thread that makes it: one array of them all would be
// faulted in page by page on the calling thread.
class ImportedAnnotations {
public:
    ImportedAnnotations(const std::vector<std::vector<std::optional<PdfValue>>>& values, int pageIndex)
        : m_runs(values.size()), m_results(values.size()) {
        forEachChunk(values.size(), [&](size_t begin, size_t end) {
            if (begin == end) {
                return;
            }
            std::vector<ImportedAnnotation>& run = m_runs[begin];
            run.reserve(end - begin);
            for (size_t i = begin; i < end; ++i) {
                m_results[i] = &run.emplace_back(importedFrom(values[i], pageIndex));
            }
        });
    }

    ImportedAnnotation& operator[](size_t i) { return *m_results[i]; }

private:
    std::vector<std::vector<ImportedAnnotation>> m_runs;  // each at the index of its first
    std::vector<ImportedAnnotation*> m_results;
};

// The values of one page's annotations, made into what they hold on a worker of the global pool
// while the next pages are read, or here if no worker has taken them up when they are needed
// (so nothing ever waits for a worker that has not started). Plain values only: a worker may
// hold the last reference.
class PageMaking {
public:
    PageMaking(int pageIndex, std::vector<std::vector<std::optional<PdfValue>>> values)
        : m_pageIndex(pageIndex), m_values(std::move(values)) {}

    void make() {
        if (m_claimed.exchange(true)) {
            return;
        }
        m_results.emplace(m_values, m_pageIndex);
        std::lock_guard lock(m_mutex);
        m_made = true;
        m_finished.notify_all();
    }
    ImportedAnnotations& results() {
        make();
        std::unique_lock lock(m_mutex);
        m_finished.wait(lock, [this] { return m_made; });
        return *m_results;
    }
    size_t size() const { return m_values.size(); }

private:
    int m_pageIndex;
    std::vector<std::vector<std::optional<PdfValue>>> m_values;
    std::atomic<bool> m_claimed{false};
    std::mutex m_mutex;
    std::condition_variable m_finished;
    bool m_made = false;
    std::optional<ImportedAnnotations> m_results;
};

// One page's /Annots as read: every listing in order, and whether it is the first of its
// object (only those are made into markups).
struct PageRead {
    int index = 0;
    std::optional<PdfPage> page;
    std::vector<PdfAnnotation> annotations;
    std::vector<bool> first;
    std::shared_ptr<PageMaking> making;
};

// Pages read ahead of the one whose markups are taken in.
constexpr size_t kPagesReadAhead = 8;

// Room for more markups at the end of a list: default markups, to be assigned. For many, made on
// a worker of the global pool while the caller makes the markups (half a megabyte of fresh memory
// for a thousand, faulted in page by page at tens of microseconds a page on a virtual machine),
// unless the caller needs it before a worker has started on it.
class MarkupRoom {
public:
    MarkupRoom(QList<Markup>& list, qsizetype count)
        : m_list(list), m_size(list.size() + count), m_state(std::make_shared<State>()) {
        if (size_t(count) < kMadeOnWorkersFrom) {
            return;
        }
        // A worker that starts once the caller has made the room leaves it alone.
        QThreadPool::globalInstance()->start([state = m_state, &list, size = m_size] {
            if (state->claimed.exchange(true)) {
                return;
            }
            list.resize(size);
            std::lock_guard lock(state->mutex);
            state->made = true;
            state->finished.notify_all();
        });
    }
    ~MarkupRoom() { wait(); }
    MarkupRoom(const MarkupRoom&) = delete;
    MarkupRoom& operator=(const MarkupRoom&) = delete;

    // Returns once the room is made.
    void wait() {
        if (m_ready) {
            return;
        }
        m_ready = true;
        if (!m_state->claimed.exchange(true)) {
            m_list.resize(m_size);
            return;
        }
        std::unique_lock lock(m_state->mutex);
        m_state->finished.wait(lock, [this] { return m_state->made; });
    }

private:
    struct State {
        std::atomic<bool> claimed{false};
        std::mutex mutex;
        std::condition_variable finished;
        bool made = false;
    };
    QList<Markup>& m_list;
    qsizetype m_size;
    std::shared_ptr<State> m_state;
    bool m_ready = false;
};

} // namespace

struct DocumentSession::PreparedImport {
    DocumentMarkupState state;
    QHash<QUuid, Imported> importedAnnotations; // left on their pages
    quint64 annotationsCreated = 0;             // orders of those
    QHash<QUuid, Adopted> adopted;
};

DocumentSession::DocumentSession(PdfDocument document, std::optional<QString> url, QString displayName,
                                 QObject* parent)
    : DocumentSession(document, std::move(url), std::move(displayName), prepareImport(document), parent) {}

DocumentSession::DocumentSession(PdfDocument document, std::optional<QString> url, QString displayName,
                                 std::shared_ptr<PreparedImport> import, QObject* parent)
    : QObject(parent), m_id(QUuid::createUuid()), m_document(std::move(document)),
      m_displayName(std::move(displayName)), m_url(std::move(url)),
      m_pageLayout(ostrel::PageLayoutMode::continuous),
      m_cursorText(QString::fromUtf8("X: \u2014    Y: \u2014")), m_scaleLabel(QStringLiteral("No scale")) {
    m_thumbnailStore.configure(m_document);
    // Copies of what a thumbnail draws, taken when its render is queued.
    m_thumbnailStore.setContentSource([this](int pageIndex) {
        ThumbnailContent content;
        content.skipped = m_managedNumbers;
        content.markups = drawnPageMarkups(pageIndex);
        content.scale = m_state.scale(pageIndex);
        return content;
    });
    // First of all connections: whoever is told of a change draws the markups as they are now.
    connect(this, &DocumentSession::stateChanged, this, [this] { m_drawnCache.reset(); });
    if (!import) {
        import = prepareImport(m_document);
    }
    applyImport(*import);
}

DocumentSession::~DocumentSession() {
    // The grid goes with its session, wherever the panel has mounted it.
    delete m_gridObject.data();
}

// Published fields.

void DocumentSession::setDisplayName(const QString& name) {
    publish(m_displayName, name, &DocumentSession::displayNameChanged);
}

void DocumentSession::setUrl(const std::optional<QString>& url) { publish(m_url, url, &DocumentSession::urlChanged); }

void DocumentSession::setDirty(bool dirty) { publish(m_isDirty, dirty, &DocumentSession::isDirtyChanged); }

void DocumentSession::setSelection(const QSet<QUuid>& selection) {
    publish(m_selection, selection, &DocumentSession::selectionChanged);
}

void DocumentSession::setPageLayout(ostrel::PageLayoutMode layout) {
    publish(m_pageLayout, layout, &DocumentSession::pageLayoutChanged);
}

void DocumentSession::setCursorText(const QString& text) {
    publish(m_cursorText, text, &DocumentSession::cursorTextChanged);
}

void DocumentSession::setToolRequest(const std::optional<ostrel::EditorTool>& tool) {
    publish(m_toolRequest, tool, &DocumentSession::toolRequestChanged);
}

void DocumentSession::setDepthPrompt(const std::optional<DepthPrompt>& prompt) {
    publish(m_depthPrompt, prompt, &DocumentSession::depthPromptChanged);
}

void DocumentSession::setTextPrompt(const std::optional<TextPrompt>& prompt) {
    publish(m_textPrompt, prompt, &DocumentSession::textPromptChanged);
}

void DocumentSession::setCalibrationPrompt(const std::optional<CalibrationPrompt>& prompt) {
    publish(m_calibrationPrompt, prompt, &DocumentSession::calibrationPromptChanged);
}

void DocumentSession::publishState(DocumentMarkupState state) {
    m_state = std::move(state);
    m_previewOverrides.clear();
    m_previewsLeavePages = false;
    m_pages.reset(m_state.markups);
    emit stateChanged();
}

void DocumentSession::updatePages(const QSet<int>& pages) {
    m_pages.update(m_state.markups, pages, m_previewOverrides);
}

QSet<int> DocumentSession::pagesChangedBy(const MarkupCommand& command) const {
    QSet<int> pages;
    const auto addPagesOf = [&](const QUuid& id) {
        for (int page : m_pages.pagesOf(id)) {
            pages.insert(page);
        }
    };
    // The markups a group's later commands meet are its earlier ones' or the state's: the pages
    // of both are in the set.
    const std::function<void(const MarkupCommand&)> collect = [&](const MarkupCommand& c) {
        if (const auto* add = c.as<MarkupCommand::Add>()) {
            pages.insert(add->markup.pageIndex);
        } else if (const auto* remove = c.as<MarkupCommand::Remove>()) {
            addPagesOf(remove->id);
        } else if (const auto* replace = c.as<MarkupCommand::Replace>()) {
            pages.insert(replace->after.pageIndex);
            addPagesOf(replace->after.id);
        } else if (const auto* scale = c.as<MarkupCommand::SetScale>()) {
            pages.insert(scale->page); // remeasured
        } else if (const auto* group = c.as<MarkupCommand::Group>()) {
            for (const MarkupCommand& k : group->commands) {
                collect(k);
            }
        }
    };
    collect(command);
    return pages;
}

void DocumentSession::setPreviewOverrides(QHash<QUuid, Markup> previews) {
    QSet<int> pages;
    // A copy shown on another page than its markup's leaves that page, which the per-page view
    // no longer names: only then are the committed markups looked through for it.
    bool leavesPage = m_previewsLeavePages;
    for (const QHash<QUuid, Markup>* overrides : {&m_previewOverrides, &previews}) {
        for (auto it = overrides->constBegin(); it != overrides->constEnd(); ++it) {
            pages.insert(it->pageIndex);
            const QList<int> shownOn = m_pages.pagesOf(it.key());
            leavesPage = leavesPage || (!shownOn.isEmpty() && !shownOn.contains(it->pageIndex));
            for (int page : shownOn) {
                pages.insert(page);
            }
        }
    }
    m_previewsLeavePages = false;
    if (leavesPage) {
        for (const Markup& m : std::as_const(m_state.markups)) {
            const auto copy = previews.constFind(m.id);
            if (copy != previews.constEnd() || m_previewOverrides.contains(m.id)) {
                pages.insert(m.pageIndex);
                m_previewsLeavePages = m_previewsLeavePages || (copy != previews.constEnd() && copy->pageIndex != m.pageIndex);
            }
        }
    }
    m_previewOverrides = std::move(previews);
    updatePages(pages);
}

std::optional<Markup> DocumentSession::topmostShown(int page, const ostrel::Vec2& point, double tolerance) const {
    return m_pages.topmost(page, point, tolerance);
}

// Reading.

QList<Markup> DocumentSession::displayMarkups() const {
    if (m_previewOverrides.isEmpty()) {
        return m_state.markups;
    }
    QList<Markup> shown = m_state.markups;
    for (Markup& m : shown) {
        if (auto it = m_previewOverrides.constFind(m.id); it != m_previewOverrides.constEnd()) {
            m = *it;
        }
    }
    return shown;
}

std::optional<Markup> DocumentSession::markup(const QUuid& id) const {
    for (const Markup& m : m_state.markups) {
        if (m.id == id) {
            return m_previewOverrides.value(id, m);
        }
    }
    return std::nullopt;
}

QList<Markup> DocumentSession::selectedMarkups() const {
    QList<Markup> selected;
    if (m_selection.isEmpty()) {
        return selected;
    }
    for (const Markup& m : m_state.markups) {
        if (m_selection.contains(m.id)) {
            selected.append(m);
        }
    }
    return selected;
}

QList<Markup> DocumentSession::drawnMarkups() const {
    if (m_ownLooks.isEmpty()) {
        return displayMarkups();
    }
    // Kept while nothing changes, so a view handed the same list again knows nothing changed.
    const bool previews = !m_previewOverrides.isEmpty();
    if (!previews && m_drawnCache) {
        return *m_drawnCache;
    }
    QList<Markup> drawn;
    drawn.reserve(m_state.markups.size() - m_ownLooks.size());
    for (const Markup& m : m_state.markups) {
        if (auto it = m_previewOverrides.constFind(m.id); it != m_previewOverrides.constEnd()) {
            drawn.append(*it);
        } else if (!m_ownLooks.contains(m.id)) {
            drawn.append(m);
        }
    }
    if (!previews) {
        m_drawnCache = drawn;
    }
    return drawn;
}

QList<Markup> DocumentSession::drawnPageMarkups(int pageIndex) const {
    QList<Markup> onPage = m_pages.page(pageIndex);
    if (!m_ownLooks.isEmpty()) {
        onPage.removeIf([this](const Markup& m) { return m_ownLooks.contains(m.id); });
    }
    return onPage;
}

QHash<QUuid, PdfAnnotation> DocumentSession::adoptedAnnotations() const {
    QHash<QUuid, PdfAnnotation> adopted;
    adopted.reserve(m_adopted.size());
    for (auto it = m_adopted.constBegin(); it != m_adopted.constEnd(); ++it) {
        adopted.insert(it.key(), it->annotation);
    }
    return adopted;
}

QHash<QUuid, std::shared_ptr<KestrinMarkupAnnotation>> DocumentSession::annotationMap() const {
    QHash<QUuid, std::shared_ptr<KestrinMarkupAnnotation>> map;
    map.reserve(m_annotations.size());
    for (auto it = m_annotations.constBegin(); it != m_annotations.constEnd(); ++it) {
        map.insert(it.key(), it->annotation);
    }
    return map;
}

QSet<int> DocumentSession::markupPages() const {
    QSet<int> pages;
    for (const Markup& m : m_state.markups) {
        pages.insert(m.pageIndex);
    }
    return pages;
}

// Changing the markups.

void DocumentSession::perform(const MarkupCommand& command, const std::optional<QString>& actionName) {
    QSet<int> pages = markupPages();
    const QSet<int> changed = pagesChangedBy(command);
    m_history.perform(command, m_state, actionName ? *actionName : command.actionName());
    updatePages(changed);
    emit stateChanged();
    setDirty(true);
    syncAnnotations();
    emit historyChanged();
    refreshScaleLabel();
    // Every page that holds a markup before or after, not only the changed ones; with no markup
    // at all the set stays empty, which empties the whole store.
    pages.unite(markupPages());
    invalidateThumbnails(pages);
}

void DocumentSession::applyTransient(const QList<Markup>& markups) {
    if (markups.isEmpty()) {
        return;
    }
    // Each copy replaces the first markup with its id (the last copy of an id wins), found in
    // one pass over the markups however many copies there are.
    QSet<int> pages;
    QHash<QUuid, const Markup*> edits;
    edits.reserve(markups.size());
    for (const Markup& edited : markups) {
        pages.insert(edited.pageIndex);
        edits.insert(edited.id, &edited);
    }
    QSet<int> changed = pages;
    for (const Markup& edited : markups) {
        for (int page : m_pages.pagesOf(edited.id)) {
            changed.insert(page);
        }
    }
    for (qsizetype i = 0; i < m_state.markups.size() && !edits.isEmpty(); ++i) {
        const auto found = edits.constFind(m_state.markups[i].id);
        if (found != edits.constEnd()) {
            m_state.markups[i] = **found;
            edits.erase(found);
        }
    }
    updatePages(changed);
    emit stateChanged();
    setDirty(true);
    syncAnnotations();
    invalidateThumbnails(pages);
}

void DocumentSession::commitDiff(const QList<Markup>& before, const QString& actionName) {
    // The first markup with each id, looked up once however many copies are given.
    QHash<QUuid, qsizetype> positions;
    positions.reserve(m_state.markups.size());
    for (qsizetype i = m_state.markups.size() - 1; i >= 0; --i) {
        positions.insert(m_state.markups[i].id, i);
    }
    std::vector<MarkupCommand> commands;
    for (const Markup& old : before) {
        const auto found = positions.constFind(old.id);
        if (found == positions.constEnd()) {
            continue;
        }
        const Markup& now = m_state.markups[*found];
        if (!(now == old)) {
            commands.push_back(MarkupCommand::replaceMarkup(old, now));
        }
    }
    if (commands.empty()) {
        return;
    }
    const MarkupCommand forward =
        commands.size() == 1 ? std::move(commands.front()) : MarkupCommand::group(std::move(commands));
    m_history.appendCommitted(forward, forward.inverted(m_state), actionName);
    emit historyChanged();
}

void DocumentSession::undo() {
    if (!m_history.canUndo()) {
        return;
    }
    const QSet<int> changed = pagesChangedBy(m_history.undoStack.constLast().backward);
    m_history.undo(m_state);
    updatePages(changed);
    emit stateChanged();
    if (!m_selection.isEmpty()) {
        QSet<QUuid> ids;
        for (const Markup& m : m_state.markups) {
            ids.insert(m.id);
        }
        QSet<QUuid> kept = m_selection;
        kept.intersect(ids);
        setSelection(kept);
    }
    afterHistoryStep();
}

void DocumentSession::redo() {
    if (!m_history.canRedo()) {
        return;
    }
    const QSet<int> changed = pagesChangedBy(m_history.redoStack.constLast().forward);
    m_history.redo(m_state);
    updatePages(changed);
    emit stateChanged();
    afterHistoryStep();
}

void DocumentSession::afterHistoryStep() {
    setDirty(true);
    syncAnnotations();
    refreshScaleLabel();
    invalidateThumbnails(std::nullopt);
    emit historyChanged();
}

void DocumentSession::invalidateThumbnails(const std::optional<QSet<int>>& pages) {
    ThumbnailGrid* grid = thumbnailGrid();
    if (!pages) {
        m_thumbnailStore.clear();
        if (grid) {
            grid->reloadAll();
        }
        return;
    }
    m_thumbnailStore.invalidate(*pages);
    if (!grid) {
        return;
    }
    QSet<int> shown;
    const int count = grid->pageCount();
    for (int page : *pages) {
        if (page >= 0 && page < count) {
            shown.insert(page);
        }
    }
    if (!shown.isEmpty()) {
        grid->reload(shown);
    }
}

// The annotation mirror.

std::shared_ptr<DocumentSession::PreparedImport>
DocumentSession::prepareImport(const PdfDocument& document, const std::atomic<bool>* stop) {
    auto prepared = std::make_shared<PreparedImport>();
    DocumentMarkupState& imported = prepared->state;
    QHash<QUuid, Imported>& left = prepared->importedAnnotations;
    // /Annots may list one annotation several times, even on several pages: each object is
    // read once, and taken off wherever it is listed once it has been taken in.
    QSet<int> seen;
    QSet<int> taken;
    QSet<QUuid> ids;
    // Adopted annotations that stay on their pages, with the index of their markup; one listed
    // more than once is taken in as any markup is (no copy of it is left anywhere).
    std::vector<std::pair<qsizetype, PdfAnnotation>> kept;
    QSet<int> keptNumbers;
    QSet<int> listedAgain;
    // Taken in page by page, in order; each page's values are made into markups on a worker
    // while the main thread reads the next pages (reading needs the document, making does not).
    const auto takeIn = [&](PageRead& read) {
        const int index = read.index;
        std::optional<PdfPage>& page = read.page;
        const std::vector<PdfAnnotation>& annotations = read.annotations;
        const std::vector<bool>& first = read.first;
        QList<Markup>& markups = imported.markups;
        // Room for every markup the page may hold; what is left over goes after.
        const qsizetype filled = markups.size();
        MarkupRoom room(markups, qsizetype(read.making->size()));
        ImportedAnnotations& results = read.making->results();
        room.wait();
        qsizetype placed = filled;
        std::vector<PdfAnnotation> removed;
        removed.reserve(annotations.size());
        QHash<int, QUuid> staying; // object number → markup, of those left on this page
        size_t next = 0;
        for (size_t i = 0; i < annotations.size(); ++i) {
            const PdfAnnotation& annotation = annotations[i];
            const int number = annotation.objectNumber();
            if (!first[i]) {
                if (const auto again = staying.constFind(number); again != staying.constEnd()) {
                    // Listed twice on its page: taken off as any other markup annotation.
                    left.remove(*again);
                    staying.erase(again);
                    removed.push_back(annotation);
                } else if (taken.contains(number)) {
                    removed.push_back(annotation);
                    if (keptNumbers.contains(number)) {
                        listedAgain.insert(number);
                    }
                }
                continue;
            }
            ImportedAnnotation& result = results[next++];
            bool stays = false;
            if (result.scales) {
                for (auto it = result.scales->constBegin(); it != result.scales->constEnd(); ++it) {
                    imported.scales.insert(it.key(), it.value());
                }
            } else if (std::optional<Markup>& markup = result.markup) {
                // A copy of a markup (a page copied by another program keeps /NM and payload)
                // must stay a markup of its own, or it could never be shown, edited or deleted.
                const bool copy = ids.contains(markup->id);
                if (copy) {
                    markup->id = QUuid::createUuid();
                }
                ids.insert(markup->id);
                // Another program's annotation stays as the file has it until its markup is
                // edited; one written straight into /Annots (no number) could not be told apart.
                if (result.adopted && number != 0) {
                    kept.emplace_back(placed, annotation);
                    keptNumbers.insert(number);
                    taken.insert(number);
                    markups[placed++] = std::move(*markup);
                    continue;
                }
                stays = !copy && mayStayOnImport(annotation, *markup, index);
                if (stays) {
                    left.insert(markup->id, {index, annotation, ++prepared->annotationsCreated});
                    staying.insert(number, markup->id);
                }
                markups[placed++] = std::move(*markup);
            } else {
                continue;
            }
            if (!stays) {
                removed.push_back(annotation);
            }
            if (number != 0) {
                taken.insert(number);
            }
        }
        markups.resize(placed);
        page->removeAnnotations(removed);
        if (!staying.isEmpty()) {
            std::vector<PdfAnnotation> own;
            for (const QUuid& id : std::as_const(staying)) {
                own.push_back(left.constFind(id)->annotation);
            }
            page->markOwnAnnotations(own);
        }
    };
    std::deque<PageRead> ahead;
    // Found in one walk of the page tree: looking each page up walks it from the start again.
    // Those the walk could not give are looked up one by one.
    const std::vector<PdfPage> found = document.pages();
    const int pageCount = document.pageCount();
    for (int index = 0; index < pageCount; ++index) {
        // Pages made on workers meanwhile hold nothing of ours: they are simply left.
        if (stop && stop->load()) {
            return nullptr;
        }
        PageRead read;
        read.index = index;
        read.page = std::size_t(index) < found.size() ? found[std::size_t(index)] : document.page(index);
        if (!read.page) {
            continue;
        }
        // One lock for the whole list: reading on several threads instead took turns at the
        // document's lock at every annotation.
        std::vector<std::vector<std::optional<PdfValue>>> values;
        read.page->forEachAnnotation(AnnotationBridge::readKeys(), [&](PdfAnnotation annotation,
                                                                       std::vector<std::optional<PdfValue>> keys) {
            const int number = annotation.objectNumber();
            const qsizetype seenBefore = seen.size();
            if (number != 0) {
                seen.insert(number);
            }
            const bool isFirst = number == 0 || seen.size() != seenBefore;
            if (isFirst) {
                values.push_back(std::move(keys));
            }
            read.first.push_back(isFirst);
            read.annotations.push_back(std::move(annotation));
        });
        read.making = std::make_shared<PageMaking>(index, std::move(values));
        // A page of many shares its own among workers when its turn comes.
        if (read.making->size() > 0 && read.making->size() < kMadeOnWorkersFrom) {
            QThreadPool::globalInstance()->start([making = read.making] { making->make(); });
        }
        ahead.push_back(std::move(read));
        if (ahead.size() > kPagesReadAhead) {
            takeIn(ahead.front());
            ahead.pop_front();
        }
    }
    for (; !ahead.empty(); ahead.pop_front()) {
        takeIn(ahead.front());
    }
    if (stop && stop->load()) {
        return nullptr;
    }
    imported.remeasure();
    for (const auto& [index, annotation] : kept) {
        const Markup& m = imported.markups[index];
        if (listedAgain.contains(annotation.objectNumber())) {
            if (std::optional<PdfPage> page = document.page(m.pageIndex)) {
                page->removeAnnotation(annotation);
            }
            continue;
        }
        prepared->adopted.insert(m.id,
                                 Adopted{annotation, m.pageIndex, m, annotation.hasDrawableAppearance()});
    }
    return prepared;
}

void DocumentSession::applyImport(PreparedImport& import) {
    m_importedAnnotations = std::move(import.importedAnnotations);
    m_annotationsCreated = import.annotationsCreated;
    publishState(std::move(import.state));
    m_adopted = std::move(import.adopted);
    refreshAdoptedLooks();
    // Posted below the priority of repaints: a view shown meanwhile asks for its page first, and
    // renders it while the annotations are made (renders never draw our own; see finishImport).
    m_importSyncPending = true;
    m_importNext = 0;
    // Room for every annotation the slices make: growing a hash of ten thousand rehashes it
    // whole, which held one slice up for tens of milliseconds.
    m_annotations.reserve(m_state.markups.size());
    m_managedNumbers.reserve(m_state.markups.size());
    QCoreApplication::postEvent(this, new QEvent(importSyncEvent()), Qt::LowEventPriority - 1);
    setDirty(false);
    m_history = ostrel::History();
    emit historyChanged();
    refreshScaleLabel();
}

void DocumentSession::finishImport() {
    if (m_importSyncPending && !m_importSlicing) {
        m_importSlicing = true;
        makeImportSlice();
    }
}

void DocumentSession::makeImportSlice() {
    QElapsedTimer clock;
    clock.start();
    PageLookup pages(m_document);
    bool numbersChanged = false;
    // Any other sync since the import made every annotation and ended this; until then the
    // markups before m_importNext have theirs, in drawing order, as a sync would have made them.
    const QList<Markup>& markups = m_state.markups;
    while (m_importNext < markups.size() && clock.nsecsElapsed() < kImportSliceNs) {
        const qsizetype i = m_importNext++;
        const auto preview = m_previewOverrides.constFind(markups[i].id);
        const Markup& m = preview == m_previewOverrides.constEnd() ? markups[i] : *preview;
        std::optional<PdfPage> page = pages[m.pageIndex];
        if (!page || m_annotations.contains(m.id) || m_adopted.contains(m.id)) {
            continue; // an adopted one's own annotation stands for it
        }
        const std::optional<PageScale> scale = m_state.scale(m.pageIndex);
        const PdfKeyEdits keys = KestrinMarkupAnnotation::keysOf(m, ostrel::AnnotationSerializer::spec(m, scale));
        numbersChanged = manageNew(*page, m, scale, keys) || numbersChanged;
    }
    if (m_importNext >= markups.size()) {
        m_importSyncPending = false;
        m_importSlicing = false;
        dropImportedAnnotations();
        syncScaleAnnotation();
        numbersChanged = numbersChanged || m_scaleAnnotation.has_value();
    } else {
        QCoreApplication::postEvent(this, new QEvent(importSyncEvent()), Qt::LowEventPriority - 1);
    }
    if (numbersChanged) {
        requestRedraw(); // the canvas leaves the new annotations out from now on
        emit managedObjectNumbersChanged();
    }
}

bool DocumentSession::event(QEvent* event) {
    if (event->type() == importSyncEvent()) {
        // The next slice; or the first, unless a canvas shown meanwhile starts them once its
        // first frame is complete: made during its first render they hold up the render.
        if (m_importSlicing) {
            makeImportSlice();
        } else if (!pdfView()) {
            finishImport();
        }
        return true;
    }
    return QObject::event(event);
}

void DocumentSession::syncAnnotations() {
    m_importSyncPending = false;
    m_importSlicing = false;
    const QList<Markup> shown = displayMarkups();
    PageLookup pages(m_document);
    bool numbersChanged = false;
    auto drop = [&](const Managed& entry) {
        if (std::optional<PdfPage> page = pages[entry.pageIndex]) {
            page->removeAnnotation(entry.annotation->pdfAnnotation());
        }
        m_managedNumbers.remove(entry.annotation->objectNumber());
        numbersChanged = true;
    };

    QSet<QUuid> ids;
    ids.reserve(shown.size());
    for (const Markup& m : shown) {
        ids.insert(m.id);
    }
    for (auto it = m_annotations.begin(); it != m_annotations.end();) {
        if (ids.contains(it.key())) {
            ++it;
            continue;
        }
        drop(*it);
        it = m_annotations.erase(it);
    }
    numbersChanged = retireChangedAdopted(m_state.markups) || numbersChanged;

    // New and changed markups, in order. Their records, and the keys of new annotations, are
    // made off the main thread when there are many (an import, a style edit of a thousand
    // markups), while the main thread writes those made already into the document.
    std::vector<SpecRequest> requests;
    for (const Markup& m : shown) {
        if (m_adopted.contains(m.id)) {
            continue; // the file's own annotation stands for it
        }
        const std::optional<PageScale> scale = m_state.scale(m.pageIndex);
        const auto it = m_annotations.constFind(m.id);
        // Writing the same keys again costs as much as writing new ones.
        if (it != m_annotations.constEnd() && it->pageIndex == m.pageIndex && it->scale == scale &&
            it->shown == m) {
            continue;
        }
        requests.push_back({&m, scale, it == m_annotations.constEnd()});
    }
    std::vector<Prepared> prepared(requests.size());
    const auto make = [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            const SpecRequest& request = requests[i];
            ostrel::AnnotationSpec spec = ostrel::AnnotationSerializer::spec(*request.markup, request.scale);
            if (request.creates) {
                prepared[i].keys = KestrinMarkupAnnotation::keysOf(*request.markup, spec);
            } else {
                prepared[i].spec = std::move(spec);
            }
        }
    };
    const auto write = [&](size_t i) {
        const Markup& m = *requests[i].markup;
        const std::optional<PageScale>& scale = requests[i].scale;
        const Prepared& made = prepared[i];
        auto it = m_annotations.find(m.id);
        if (it == m_annotations.end()) {
            std::optional<PdfPage> page = pages[m.pageIndex];
            if (!page) {
                return; // stays in the state, without an annotation
            }
            numbersChanged = manageNew(*page, m, scale, made.keys) || numbersChanged;
            return;
        }
        Managed& entry = *it;
        if (entry.pageIndex != m.pageIndex) {
            std::optional<PdfPage> target = pages[m.pageIndex];
            if (!target) {
                drop(entry);
                m_annotations.erase(it);
                return;
            }
            if (std::optional<PdfPage> from = pages[entry.pageIndex]) {
                from->removeAnnotation(entry.annotation->pdfAnnotation());
            }
            target->addAnnotation(entry.annotation->pdfAnnotation());
            entry.pageIndex = m.pageIndex;
            entry.created = ++m_annotationsCreated; // now last on its page
        }
        entry.annotation->update(m, scale, made.spec);
        entry.shown = m;
        entry.scale = scale;
        entry.written = Managed::Written::updated;
    };
    makeAndUseInOrder(requests.size(), make, write);
    if (prepared.size() >= kMadeOnWorkersFrom) {
        // Tens of thousands of small blocks, most from the workers' heaps: a worker frees them.
        QThreadPool::globalInstance()->start([made = std::make_shared<std::vector<Prepared>>(
                                                  std::move(prepared))]() mutable { made.reset(); });
    }

    dropImportedAnnotations();
    numbersChanged = refreshAdoptedLooks() || numbersChanged;
    const bool hadStore = m_scaleAnnotation.has_value();
    syncScaleAnnotation();
    // A store, old or new, changes the numbers: it is made anew at every sync.
    numbersChanged = numbersChanged || hadStore || m_scaleAnnotation.has_value();
    requestRedraw();
    if (numbersChanged) {
        emit managedObjectNumbersChanged();
    }
}

void DocumentSession::syncScaleAnnotation() {
    std::optional<PdfPage> first = m_document.page(0);
    if (m_scaleAnnotation) {
        if (first) {
            first->removeAnnotation(*m_scaleAnnotation);
        }
        m_managedNumbers.remove(m_scaleAnnotation->objectNumber());
        m_scaleAnnotation.reset();
        m_scaleStoreScales.reset();
    }
    if (m_state.scales.isEmpty() || !first) {
        return;
    }
    const ostrel::AnnotationSpec spec =
        ostrel::AnnotationSerializer::scaleStoreSpec(m_state.scales, QDateTime::currentDateTimeUtc());
    PdfKeyEdits keys;
    AnnotationBridge::apply(spec, keys);
    // Never shown, never printed: it only carries the scales.
    const int flags = (spec.flags | ostrel::AnnotationFlags::hidden) & ~ostrel::AnnotationFlags::print;
    keys.set("/F", PdfValue::integer(flags));
    std::optional<PdfAnnotation> store = first->createOwnAnnotation("Text", keys);
    if (!store) {
        return;
    }
    m_scaleAnnotation = *store;
    m_scaleStoreScales = m_state.scales;
    m_managedNumbers.insert(store->objectNumber());
}

bool DocumentSession::retireChangedAdopted(const QList<Markup>& committed) {
    if (m_adopted.isEmpty()) {
        return false;
    }
    QSet<QUuid> present;
    present.reserve(m_adopted.size());
    std::vector<QUuid> retired;
    for (const Markup& m : committed) {
        const auto it = m_adopted.constFind(m.id);
        if (it == m_adopted.constEnd()) {
            continue;
        }
        present.insert(m.id);
        if (!(m == it->imported)) {
            retired.push_back(m.id);
        }
    }
    for (auto it = m_adopted.constBegin(); it != m_adopted.constEnd(); ++it) {
        if (!present.contains(it.key())) {
            retired.push_back(it.key());
        }
    }
    for (const QUuid& id : retired) {
        const auto it = m_adopted.find(id);
        if (std::optional<PdfPage> page = m_document.page(it->pageIndex)) {
            page->removeAnnotation(it->annotation);
        }
        m_managedNumbers.remove(it->annotation.objectNumber());
        m_adopted.erase(it);
        m_ownLooks.remove(id);
        m_drawnCache.reset();
    }
    return !retired.empty();
}

bool DocumentSession::refreshAdoptedLooks() {
    bool changed = false;
    for (auto it = m_adopted.constBegin(); it != m_adopted.constEnd(); ++it) {
        // A live preview is drawn as the markup it would become.
        const bool ownLook = it->drawable && !m_previewOverrides.contains(it.key());
        const int number = it->annotation.objectNumber();
        if (ownLook == m_ownLooks.contains(it.key()) && ownLook != m_managedNumbers.contains(number)) {
            continue;
        }
        changed = true;
        if (ownLook) {
            m_ownLooks.insert(it.key());
            m_managedNumbers.remove(number);
        } else {
            m_ownLooks.remove(it.key());
            m_managedNumbers.insert(number);
        }
    }
    if (changed) {
        m_drawnCache.reset();
    }
    return changed;
}

bool DocumentSession::manageNew(PdfPage& page, const Markup& m, const std::optional<PageScale>& scale,
                                const PdfKeyEdits& keys) {
    // A file saved before keeps the annotations that already hold what a save writes.
    quint64 order = 0;
    std::shared_ptr<KestrinMarkupAnnotation> annotation = takeImported(m, scale, keys, order);
    const bool saved = annotation != nullptr;
    if (!annotation) {
        annotation = KestrinMarkupAnnotation::create(page, m, scale, keys);
    }
    if (!annotation) {
        return false;
    }
    m_managedNumbers.insert(annotation->objectNumber());
    Managed managed = makeManaged(std::move(annotation), m, scale);
    if (saved) {
        managed.written = Managed::Written::saved;
        managed.created = order;
    }
    m_annotations.insert(m.id, std::move(managed));
    return true;
}

DocumentSession::Managed DocumentSession::makeManaged(std::shared_ptr<KestrinMarkupAnnotation> annotation,
                                                      const Markup& m, const std::optional<PageScale>& scale) {
    return Managed{std::move(annotation), m.pageIndex, m, scale, ++m_annotationsCreated, Managed::Written::record};
}

QDateTime DocumentSession::currentTime() {
    return QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), QTimeZone::utc());
}

// View and grid.

PdfViewPort* DocumentSession::pdfView() const { return m_viewObject ? m_view : nullptr; }

void DocumentSession::attachPDFView(PdfViewPort* view) {
    const PdfViewPort* attached = pdfView();
    m_view = view;
    m_viewObject = view ? view->viewObject() : nullptr;
    if (view == attached || m_viewAttachScheduled) {
        return;
    }
    // The canvas attaches on every update: observers update once more, once per turn, with the
    // new view in place. With this session as context, a closed session's step never runs.
    m_viewAttachScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_viewAttachScheduled = false;
        setViewGeneration(m_viewGeneration + 1);
    });
}

void DocumentSession::requestRedraw() {
    if (PdfViewPort* view = pdfView()) {
        view->requestRedraw();
    }
}

ThumbnailGrid* DocumentSession::thumbnailGrid() const { return m_gridObject ? m_grid : nullptr; }

void DocumentSession::setThumbnailGrid(ThumbnailGrid* grid) {
    if (thumbnailGrid() == grid) {
        return;
    }
    delete m_gridObject.data();
    m_grid = grid;
    m_gridObject = grid ? grid->gridObject() : nullptr;
}

void DocumentSession::refreshScaleLabel() {
    const std::optional<PageScale> scale = m_state.scale(m_currentPageIndex);
    setScaleLabel(scale ? scale->label : QStringLiteral("No scale"));
}

} // namespace kestrin
