/*
 * Applies, inverts and names changes to a document's markups and page scales, dispatching on the
 * alternative held by the variant. An inverse has to be computed before its command is applied,
 * because removals and scale changes look up in the state what they are about to take away. Groups
 * recurse: applying runs the members in order, and inverting yields their inverses in reverse
 * order. Replacements carry both versions of the markup and invert without the state.
 */
#include "editing/MarkupCommand.h"

#include "editing/DocumentMarkupState.h"
#include "support/Overloaded.h"

#include <QSet>

#include <algorithm>
#include <utility>

namespace ostrel {

bool MarkupCommand::Group::operator==(const Group& other) const {
    return commands == other.commands;
}

bool MarkupCommand::operator==(const MarkupCommand& other) const {
    return change == other.change;
}

MarkupCommand MarkupCommand::addMarkup(Markup markup, std::optional<qsizetype> index) {
    return {Add{std::move(markup), index}};
}

MarkupCommand MarkupCommand::removeMarkup(QUuid id, Markup snapshot, qsizetype index) {
    return {Remove{id, std::move(snapshot), index}};
}

MarkupCommand MarkupCommand::replaceMarkup(Markup before, Markup after) {
    return {Replace{std::move(before), std::move(after)}};
}

MarkupCommand MarkupCommand::setScale(int page, std::optional<PageScale> scale) {
    return {SetScale{page, std::move(scale)}};
}

MarkupCommand MarkupCommand::group(std::vector<MarkupCommand> commands) {
    return {Group{std::move(commands)}};
}

void MarkupCommand::apply(DocumentMarkupState& state) const {
    QList<Markup>& markups = state.markups;
    std::visit(Overloaded{
                   [&](const Add& c) {
                       // The index is checked against the current size: with 3 markups, 0 to 3
                       // insert at that position, while -1 or 4 appends.
                       const qsizetype n = markups.size();
                       if (!c.index || *c.index < 0 || *c.index > n) {
                           markups.append(c.markup);
                       } else {
                           markups.insert(*c.index, c.markup);
                       }
                   },
                   [&](const Remove& c) {
                       // The index is a shortcut that counts only if the markup there has the id.
                       // Otherwise every markup with that id is removed, and an unknown id changes
                       // nothing.
                       if (c.index >= 0 && c.index < markups.size() && markups[c.index].id == c.id) {
                           markups.removeAt(c.index);
                       } else {
                           markups.removeIf([&](const Markup& m) { return m.id == c.id; });
                       }
                   },
                   [&](const Replace& c) {
                       // The first markup with the id is overwritten where it stands, which keeps
                       // the drawing order. Without a match nothing happens.
                       const auto found = std::find_if(markups.begin(), markups.end(),
                                                       [&](const Markup& m) { return m.id == c.after.id; });
                       if (found != markups.end()) {
                           *found = c.after;
                       }
                   },
                   [&](const SetScale& c) {
                       if (c.scale) {
                           state.scales.insert(c.page, *c.scale);
                       } else {
                           state.scales.remove(c.page);
                       }
                       // Runs after the map has changed, so the page's markups are measured
                       // against the new scale, or against none once it is removed.
                       state.remeasure(QSet<int>{c.page});
                   },
                   [&](const Group& c) {
                       // Each command meets the state left by those before it, so a later index
                       // must already count earlier insertions and removals.
                       for (const MarkupCommand& k : c.commands) {
                           k.apply(state);
                       }
                   },
               },
               change);
}

MarkupCommand MarkupCommand::inverted(const DocumentMarkupState& state) const {
    const QList<Markup>& markups = state.markups;
    // An addition without an index will land at the current size, so with 3 markups its inverse
    // removes at 3. An out-of-range index is passed on unchanged, and the removal then finds the
    // markup by its id.
    return std::visit(
        Overloaded{
            [&](const Add& c) { return removeMarkup(c.markup.id, c.markup, c.index.value_or(markups.size())); },
            [&](const Remove& c) {
                // Built from what removing will actually take away, not from the
                // caller's snapshot and index, which may be stale.
                if (c.index >= 0 && c.index < markups.size() && markups[c.index].id == c.id) {
                    return addMarkup(markups[c.index], c.index);
                }
                // Mirrors the fallback in apply, which removes all markups with the id: matches at
                // 1 and 4 give additions at 1 and 4. No match gives an empty group, which does
                // nothing.
                std::vector<MarkupCommand> adds;
                for (qsizetype i = 0; i < markups.size(); ++i) {
                    if (markups[i].id == c.id) {
                        adds.push_back(addMarkup(markups[i], i));
                    }
                }
                if (adds.size() == 1) {
                    return std::move(adds.front());
                }
                // Ascending positions: each insert restores the prefix the next one relies on.
                return group(std::move(adds));
            },
            [&](const Replace& c) { return replaceMarkup(c.after, c.before); },
            [&](const SetScale& c) { return setScale(c.page, state.scale(c.page)); },
            [&](const Group& c) {
                // A replacement inverts without looking at the markups, so a group of only
                // replacements (a style edit of many markups) needs no working copy to step through.
                const bool onlyReplacements =
                    std::all_of(c.commands.begin(), c.commands.end(),
                                [](const MarkupCommand& k) { return k.as<Replace>() != nullptr; });
                if (onlyReplacements) {
                    std::vector<MarkupCommand> inverses;
                    inverses.reserve(c.commands.size());
                    // Walked backwards so that chained edits of one markup unwind: A to B then B
                    // to C becomes C to B then B to A.
                    for (auto k = c.commands.rbegin(); k != c.commands.rend(); ++k) {
                        const Replace& r = *k->as<Replace>();
                        inverses.push_back(replaceMarkup(r.after, r.before));
                    }
                    return group(std::move(inverses));
                }
                // Each inverse needs the state its own command will meet, so the commands are
                // played through on a copy. Two additions without an index to a list of 3 give
                // removals at 3 and 4, and after the reversal 4 goes first.
                DocumentMarkupState working = state;
                std::vector<MarkupCommand> inverses;
                inverses.reserve(c.commands.size());
                for (const MarkupCommand& k : c.commands) {
                    inverses.push_back(k.inverted(working));
                    k.apply(working);
                }
                std::reverse(inverses.begin(), inverses.end());
                return group(std::move(inverses));
            },
        },
        change);
}

QString MarkupCommand::actionName() const {
    return std::visit(Overloaded{
                          [](const Add& c) { return QStringLiteral("Add ") + displayName(c.markup.kind); },
                          [](const Remove& c) { return QStringLiteral("Delete ") + displayName(c.snapshot.kind); },
                          [](const Replace& c) { return QStringLiteral("Edit ") + displayName(c.before.kind); },
                          [](const SetScale&) { return QStringLiteral("Set Scale"); },
                          [](const Group& c) {
                              // An empty group passes all_of too and gets the removal title. Only
                              // direct members are examined, so a nested group of removals makes
                              // this an edit.
                              const bool allRemovals =
                                  std::all_of(c.commands.begin(), c.commands.end(),
                                              [](const MarkupCommand& k) { return k.as<Remove>() != nullptr; });
                              return allRemovals ? QStringLiteral("Delete Markup") : QStringLiteral("Edit Markups");
                          },
                      },
                      change);
}

} // namespace ostrel
