#include "session/DocumentSession.h"

#include "annotations/KestrinMarkupAnnotation.h"
#include "annotations/MarkupAppearance.h"
#include "pdf/PdfPage.h"

#include <vector>

namespace kestrin {

using ostrel::Markup;
using ostrel::PageScale;

namespace {

// What a save does to the annotation of one markup.
enum class SaveStep {
    keep,       // written with its appearance by the last save and unchanged since
    appearance, // made with every key since, not drawn yet
    rewrite,    // changed in place: every key again, on the same object, and its appearance
    remake,     // a new annotation at the end of its page, and its appearance
};

} // namespace

bool DocumentSession::mayStayOnImport(const PdfAnnotation& annotation, const Markup& markup, int pageIndex) {
    // Only one a save wrote can be taken as it is: on the markup's own page, with an appearance.
    return markup.pageIndex == pageIndex && annotation.objectNumber() != 0 && annotation.has("AP");
}

std::shared_ptr<KestrinMarkupAnnotation> DocumentSession::takeImported(const Markup& m,
                                                                      const std::optional<PageScale>& scale,
                                                                      const PdfKeyEdits& keys, quint64& order) {
    if (m_importedAnnotations.isEmpty()) {
        return nullptr;
    }
    const auto found = m_importedAnnotations.constFind(m.id);
    if (found == m_importedAnnotations.constEnd()) {
        return nullptr;
    }
    const std::optional<Imported> imported = *found;
    m_importedAnnotations.erase(found);
    if (imported->pageIndex == m.pageIndex) {
        if (auto annotation = KestrinMarkupAnnotation::adopt(imported->annotation, m, scale, keys)) {
            order = imported->order;
            return annotation;
        }
    }
    if (std::optional<PdfPage> page = m_document.page(imported->pageIndex)) {
        page->removeAnnotation(imported->annotation);
    }
    return nullptr;
}

void DocumentSession::dropImportedAnnotations() {
    for (const Imported& left : std::as_const(m_importedAnnotations)) {
        if (std::optional<PdfPage> page = m_document.page(left.pageIndex)) {
            page->removeAnnotation(left.annotation);
        }
    }
    m_importedAnnotations.clear();
}

std::optional<QString> DocumentSession::prepareForSave() {
    // A gesture in progress ends: what is saved is what was committed.
    setPreviewOverrides({});
    m_interaction = Interaction::none();
    setLiveReadout(QString());
    if (m_importSyncPending) {
        syncAnnotations(); // the rest of the import's annotations, all at once
    }
    // Adopted annotations whose markups are as imported are saved as the file had them.
    bool numbersChanged = retireChangedAdopted(m_state.markups);
    numbersChanged = refreshAdoptedLooks() || numbersChanged;

    QHash<int, std::optional<PdfPage>> pages;
    const auto pageAt = [&](int index) {
        auto it = pages.constFind(index);
        if (it == pages.constEnd()) {
            it = pages.insert(index, m_document.page(index));
        }
        return *it;
    };

    // Only what changed since the last save is written again: a drawing set holds thousands of
    // markups, and drawing every appearance anew took seconds at every save and gave every
    // annotation new object numbers. An annotation stays where it is on its page while those
    // before it in drawing order stay too; from the first markup of a page that needs a new
    // annotation, every later one of that page is made anew, as new ones go to the page's end.
    std::vector<std::pair<const Markup*, SaveStep>> plan;
    plan.reserve(std::size_t(m_state.markups.size()));
    QHash<int, quint64> lastKept; // page → place of its last annotation kept in place
    QSet<int> remade;             // pages from which on every annotation is made anew
    QSet<QUuid> kept;
    for (const Markup& m : std::as_const(m_state.markups)) {
        if (!pageAt(m.pageIndex) || m_adopted.contains(m.id)) {
            continue;
        }
        const auto it = m_annotations.constFind(m.id);
        const bool inPlace = it != m_annotations.constEnd() && it->pageIndex == m.pageIndex &&
                             it->shown.kind == m.kind && !remade.contains(m.pageIndex) &&
                             it->created > lastKept.value(m.pageIndex, 0);
        if (!inPlace) {
            remade.insert(m.pageIndex);
            plan.emplace_back(&m, SaveStep::remake);
            continue;
        }
        lastKept.insert(m.pageIndex, it->created);
        kept.insert(m.id);
        SaveStep step = SaveStep::rewrite;
        if (it->scale == m_state.scale(m.pageIndex) && it->shown == m) {
            if (it->written == Managed::Written::saved) {
                step = SaveStep::keep;
            } else if (it->written == Managed::Written::record) {
                step = SaveStep::appearance;
            }
        }
        plan.emplace_back(&m, step);
    }

    for (auto it = m_annotations.begin(); it != m_annotations.end();) {
        if (kept.contains(it.key())) {
            ++it;
            continue;
        }
        if (std::optional<PdfPage> page = pageAt(it->pageIndex)) {
            page->removeAnnotation(it->annotation->pdfAnnotation());
        }
        m_managedNumbers.remove(it->annotation->objectNumber());
        numbersChanged = true;
        it = m_annotations.erase(it);
    }

    std::vector<MarkupAppearance::Target> targets;
    std::vector<QUuid> drawn;
    for (const auto& [markup, step] : plan) {
        const Markup& m = *markup;
        if (step == SaveStep::keep) {
            continue;
        }
        PdfPage page = *pageAt(m.pageIndex);
        const std::optional<PageScale> scale = m_state.scale(m.pageIndex);
        const auto it = m_annotations.find(m.id);
        if (step == SaveStep::rewrite && it->annotation->rewrite(m, scale)) {
            it->shown = m;
            it->scale = scale;
            it->written = Managed::Written::record;
        } else if (step != SaveStep::appearance) {
            if (it != m_annotations.end()) {
                // Could not be written in place: made anew, at the end of its page.
                page.removeAnnotation(it->annotation->pdfAnnotation());
                m_managedNumbers.remove(it->annotation->objectNumber());
                m_annotations.erase(it);
            }
            auto annotation = KestrinMarkupAnnotation::create(page, m, scale);
            if (!annotation) {
                continue;
            }
            m_managedNumbers.insert(annotation->objectNumber());
            numbersChanged = true;
            m_annotations.insert(m.id, makeManaged(std::move(annotation), m, scale));
        }
        targets.push_back({page, m_annotations.constFind(m.id)->annotation->pdfAnnotation(), m, scale});
        drawn.push_back(m.id);
    }

    // The store is made anew only when the scales changed: made anew, it takes new numbers.
    const bool storeCurrent =
        m_scaleAnnotation ? m_scaleStoreScales == m_state.scales : m_state.scales.isEmpty();
    if (!storeCurrent) {
        syncScaleAnnotation();
        numbersChanged = true;
    }
    if (numbersChanged) {
        emit managedObjectNumbersChanged();
    }
    if (targets.empty()) {
        return std::nullopt;
    }
    // One call for all of them, so their fonts are embedded once.
    QString reason;
    if (!MarkupAppearance::apply(targets, &reason)) {
        return reason.isEmpty() ? QStringLiteral("the appearances could not be drawn") : reason;
    }
    for (const QUuid& id : drawn) {
        m_annotations[id].written = Managed::Written::saved;
    }
    return std::nullopt;
}

} // namespace kestrin
