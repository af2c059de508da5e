// The selection tools of a document session: the press that selects or grabs a handle or the
// rotation ring, the move, resize and rotate previews that the annotations follow live, the one
// undo step at the release, and the marquee and lasso selections.

#include "session/DocumentSession.h"

#include "annotations/KestrinMarkupAnnotation.h"
#include "geometry/Geometry.h"
#include "markup/MarkupHitTesting.h"
#include "markup/MarkupTransform.h"
#include "session/PointerTolerance.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>

namespace kestrin {

using ostrel::Markup;
using ostrel::MarkupCommand;
using ostrel::ToolContext;
using ostrel::Vec2;

namespace MarkupHitTesting = ostrel::MarkupHitTesting;
namespace MarkupTransform = ostrel::MarkupTransform;

namespace {

// The span borrows the list's storage, so it is valid only while that list lives unchanged.
std::span<const Markup> spanOf(const QList<Markup>& markups) {
    return {markups.constData(), std::size_t(markups.size())};
}

// Into -180...180, once: the inputs are within one turn of it.
double withinHalfTurn(double degrees) {
    // For example 350 becomes -10 and -190 becomes 170; exactly 180 and -180 stay as they are. An
    // input beyond 540 either way would still be out of range.
    if (degrees > 180) {
        return degrees - 360;
    }
    if (degrees < -180) {
        return degrees + 360;
    }
    return degrees;
}

const QString lockedHint = QStringLiteral("Markup is locked.");

} // namespace

// Tries the targets in a fixed order: a handle of the single selected markup, its rotation ring,
// then the topmost markup under the pointer, and last empty space. Whatever matches is left in
// m_interaction, from which dragPreviews computes each later pointer position.
void DocumentSession::selectDown(int page, const Vec2& p, const ToolContext& context, bool allowMarquee) {
    const double tol = PointerTolerance::pick(context.scaleFactor);

    // Handles and the ring belong to a single selected markup shown on this page.
    if (m_selection.size() == 1) {
        const QUuid id = *m_selection.cbegin();
        const std::optional<Markup> shown = markup(id);
        if (shown && shown->pageIndex == page) {
            const auto committed = std::find_if(m_state.markups.cbegin(), m_state.markups.cend(),
                                                [&](const Markup& m) { return m.id == id; });
            // The hit tests use the markup as shown, but the gesture starts from the committed
            // one, so that the later previews and the comparison in commitPreview have a fixed
            // base.
            const Markup original = committed != m_state.markups.cend() ? *committed : *shown;
            // A locked markup offers neither handles nor ring; the press goes on to the ordinary
            // hit test below.
            if (!original.isLocked) {
                if (const std::optional<ostrel::Handle> handle =
                        MarkupHitTesting::hitHandle(*shown, p, tol)) {
                    m_interaction = Interaction::Resize{page, *handle, original};
                    return;
                }
                if (MarkupHitTesting::hitsRotationRing(*shown, p, tol)) {
                    const Vec2 c = original.bounds().center();
                    // The angle of the press is kept so that the drag turns the markup by the
                    // difference from it; grabbing the ring at any point causes no jump.
                    m_interaction = Interaction::Rotate{page, c, std::atan2(p.y - c.y, p.x - c.x), original};
                    return;
                }
            }
        }
    }

    const std::optional<Markup> hit = topmostShown(page, p, tol);
    if (!hit) {
        // With shift held, a press on empty space leaves the selection as it is.
        if (!context.shift) {
            setSelection({});
        }
        setStatusHint(QString());
        m_interaction = allowMarquee ? Interaction(Interaction::Marquee{page, p, p}) : Interaction::none();
        return;
    }
    if (context.shift) {
        QSet<QUuid> toggled = m_selection;
        // QSet::remove returns whether the id was there, so this one call either takes it out or
        // tells that it has to be added.
        if (!toggled.remove(hit->id)) {
            toggled.insert(hit->id);
        }
        setSelection(toggled);
        m_interaction = Interaction::none();
        return;
    }
    // Pressing a markup that is already selected keeps the whole selection, so that a group can be
    // dragged by any of its members.
    if (!m_selection.contains(hit->id)) {
        setSelection({hit->id});
    }
    // Every selected markup that may move goes along, also those on other pages.
    QList<Markup> movable;
    for (const Markup& m : m_state.markups) {
        if (m_selection.contains(m.id) && !m.isLocked) {
            movable.append(m);
        }
    }
    // The hint appears only when nothing can move; in a mixed selection the locked markups just
    // stay behind.
    if (movable.isEmpty()) {
        m_interaction = Interaction::none();
        setStatusHint(lockedHint);
        return;
    }
    setStatusHint(QString());
    m_interaction = Interaction::Move{page, p, std::move(movable)};
}

// Returns false only for a rotation whose pointer is on another page or whose markup is locked,
// and then the previews stay as they were. Gestures other than move, resize and rotate return true
// with nothing done.
bool DocumentSession::dragPreviews(int page, const Vec2& p) {
    // Always from the originals of the gesture, never from the last preview.
    QHash<QUuid, Markup> previews;
    if (const auto* g = m_interaction.as<Interaction::Move>()) {
        const Vec2 delta = p - g->start;
        previews.reserve(g->originals.size());
        for (const Markup& original : g->originals) {
            previews.insert(original.id,
                            MarkupTransform::translated(original, delta, m_state.scale(original.pageIndex)));
        }
    } else if (const auto* g = m_interaction.as<Interaction::Resize>()) {
        const Vec2 local = MarkupHitTesting::localPoint(p, g->original);
        previews.insert(g->original.id, MarkupTransform::resized(g->original, g->handle, local,
                                                                 m_state.scale(g->original.pageIndex)));
    } else if (const auto* g = m_interaction.as<Interaction::Rotate>()) {
        if (g->page != page || g->original.isLocked) {
            return false;
        }
        const double angle = std::atan2(p.y - g->center.y, p.x - g->center.x);
        // Both angles come from atan2, so their difference can jump by a full turn where the
        // pointer crosses 180 degrees: from 170 to -170 gives -340, which becomes the real turn of
        // 20.
        const double delta = withinHalfTurn((angle - g->startAngle) * 180 / std::numbers::pi);
        Markup turned = g->original;
        // fmod brings the sum within one turn, as withinHalfTurn needs: 170 plus 20 is 190, stored
        // as -170.
        turned.rotationDegrees = withinHalfTurn(std::fmod(g->original.rotationDegrees + delta, 360.0));
        previews.insert(turned.id, turned);
    } else {
        return true;
    }
    // The overrides must be set first, since showPreviewsLive reads them from m_previewOverrides.
    setPreviewOverrides(std::move(previews));
    showPreviewsLive();
    return true;
}

void DocumentSession::showPreviewsLive() {
    // The PDF annotations follow the pointer; no undo step, the document stays as clean as it was.
    for (auto it = m_previewOverrides.constBegin(); it != m_previewOverrides.constEnd(); ++it) {
        const auto managed = m_annotations.find(it.key());
        if (managed == m_annotations.end() || managed->pageIndex != it->pageIndex) {
            continue;
        }
        const std::optional<ostrel::PageScale> scale = m_state.scale(it->pageIndex);
        managed->annotation->update(*it, scale);
        // What the annotation now shows, so that the next sync brings it back when needed.
        managed->shown = *it;
        managed->scale = scale;
        // While this state stands, prepareForSave can neither keep the annotation nor just draw
        // its appearance; it picks a rewrite or a remake.
        managed->written = Managed::Written::updated;
    }
    if (refreshAdoptedLooks()) {
        emit managedObjectNumbersChanged();
    }
}

// Turns the previews of a finished gesture into one undo step, with the same modification time on
// every changed markup. Originals without a preview are passed over.
void DocumentSession::commitPreview(const QList<Markup>& originals, const QString& name) {
    const QDateTime stamp = currentTime();
    std::vector<MarkupCommand> commands;
    for (const Markup& original : originals) {
        const auto preview = m_previewOverrides.constFind(original.id);
        if (preview == m_previewOverrides.constEnd()) {
            continue;
        }
        // A rotation counts only above 0.05 degrees: from 30 to 30.04 is no change, to 30.06 is
        // one.
        const bool changed = !(preview->geometry == original.geometry) ||
                             std::abs(preview->rotationDegrees - original.rotationDegrees) > 0.05;
        if (changed) {
            Markup after = *preview;
            after.modifiedAt = stamp;
            commands.push_back(MarkupCommand::replaceMarkup(original, std::move(after)));
        }
    }
    // The loop above reads the overrides, so they are cleared only now; the commands hold their
    // own copies.
    setPreviewOverrides({});
    if (commands.empty()) {
        syncAnnotations(); // the annotations moved during the drag go back
        return;
    }
    // Several changes are grouped so that a single undo takes them all back.
    perform(commands.size() == 1 ? std::move(commands.front()) : MarkupCommand::group(std::move(commands)),
            name);
}

void DocumentSession::selectMarquee(const Interaction::Marquee& marquee, const Vec2& p,
                                    const ToolContext& context) {
    const double dx = std::abs(marquee.origin.x - p.x);
    const double dy = std::abs(marquee.origin.y - p.y);
    const double tol = PointerTolerance::pick(context.scaleFactor);
    // Both sides must be below the tolerance; a long flat drag is still a marquee.
    if (dx < tol && dy < tol) {
        // A click on empty space.
        if (!context.shift) {
            setSelection({});
        }
        return;
    }
    // Taking the smaller coordinates lets the drag run in any direction: from (50, 80) to (20,
    // 100) gives x 20, y 80, width 30, height 20.
    const ostrel::Rect2 rect{std::min(marquee.origin.x, p.x), std::min(marquee.origin.y, p.y), dx, dy};
    QSet<QUuid> caught;
    // Committed markups: the per-page view holds them while no preview is shown.
    const QList<Markup> caughtMarkups = m_previewOverrides.isEmpty()
                                            ? m_pages.intersecting(marquee.page, rect)
                                            : MarkupHitTesting::intersecting(spanOf(m_state.markups), marquee.page, rect);
    for (const Markup& m : caughtMarkups) {
        caught.insert(m.id);
    }
    // Replaces the selection, shift or not, and empties it when nothing was caught.
    setSelection(caught);
}

void DocumentSession::selectLasso(int page, const QList<Vec2>& points, const ToolContext&) {
    // Fewer than three points enclose no area, so the selection stays unchanged.
    if (points.size() < 3) {
        return;
    }
    const std::span<const Vec2> outline(points.constData(), std::size_t(points.size()));
    QSet<QUuid> caught;
    for (const Markup& m : m_state.markups) {
        // The center of the bounds decides: a markup that the outline merely crosses is left out
        // while its center lies outside.
        if (m.pageIndex == page && ostrel::Geometry::contains(m.bounds().center(), outline)) {
            caught.insert(m.id);
        }
    }
    setSelection(caught);
}

} // namespace kestrin
