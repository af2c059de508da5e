/*
 * Moves steps between two stacks, each step carrying a forward and a backward command with its
 * title. Undoing applies the backward command and redoing the forward one, without computing
 * either anew. The state passed in must therefore be the one the neighbouring step left, or stored
 * positions and scales may no longer fit it.
 */
#include "editing/History.h"

#include "editing/DocumentMarkupState.h"

namespace ostrel {

std::optional<QString> History::undoName() const {
    if (undoStack.isEmpty()) {
        return std::nullopt;
    }
    return undoStack.last().actionName;
}

std::optional<QString> History::redoName() const {
    if (redoStack.isEmpty()) {
        return std::nullopt;
    }
    return redoStack.last().actionName;
}

void History::perform(const MarkupCommand& command, DocumentMarkupState& state,
                      const std::optional<QString>& actionName) {
    // Must come before apply: the inverse reads positions and the old scale from the state, which
    // applying then changes.
    MarkupCommand backward = command.inverted(state);
    command.apply(state);
    appendCommitted(command, backward, actionName ? *actionName : command.actionName());
}

void History::appendCommitted(const MarkupCommand& forward, const MarkupCommand& backward,
                              const QString& actionName) {
    undoStack.append(Entry{forward, backward, actionName});
    redoStack.clear();
}

bool History::undo(DocumentMarkupState& state) {
    if (undoStack.isEmpty()) {
        return false;
    }
    Entry entry = undoStack.takeLast();
    entry.backward.apply(state);
    redoStack.append(std::move(entry));
    return true;
}

bool History::redo(DocumentMarkupState& state) {
    if (redoStack.isEmpty()) {
        return false;
    }
    Entry entry = redoStack.takeLast();
    entry.forward.apply(state);
    undoStack.append(std::move(entry));
    return true;
}

} // namespace ostrel
