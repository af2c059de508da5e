#pragma once

#include "editing/MarkupCommand.h"

#include <QList>
#include <QString>

#include <optional>

namespace ostrel {

struct DocumentMarkupState;

// Undo and redo stacks of one document. Unbounded: steps are never dropped or merged.
struct History {
    struct Entry {
        MarkupCommand forward;
        MarkupCommand backward; // computed before forward was first applied
        QString actionName;
        bool operator==(const Entry&) const = default;
    };

    QList<Entry> undoStack; // oldest first
    QList<Entry> redoStack;

    bool canUndo() const { return !undoStack.isEmpty(); }
    bool canRedo() const { return !redoStack.isEmpty(); }
    std::optional<QString> undoName() const;
    std::optional<QString> redoName() const;

    // Applies the command and records it; an absent name gives the command's own
    // (an empty name stays empty). Empties the redo stack.
    void perform(const MarkupCommand& command, DocumentMarkupState& state,
                 const std::optional<QString>& actionName = std::nullopt);
    // Records a step the caller has already applied. Empties the redo stack.
    void appendCommitted(const MarkupCommand& forward, const MarkupCommand& backward, const QString& actionName);

    // False, with nothing changed, when there is no step.
    bool undo(DocumentMarkupState& state);
    bool redo(DocumentMarkupState& state);

    bool operator==(const History&) const = default;
};

} // namespace ostrel
