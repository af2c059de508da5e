#pragma once

#include "markup/Markup.h"
#include "measure/PageScale.h"

#include <QString>
#include <QUuid>
#include <QtGlobal>

#include <optional>
#include <variant>
#include <vector>

namespace ostrel {

struct DocumentMarkupState;

// One undoable change of a document's markups or page scales. Markups are found
// by id, never by reference.
struct MarkupCommand {
    struct Add {
        Markup markup;
        std::optional<qsizetype> index; // absent or out of range: append
        bool operator==(const Add&) const = default;
    };
    struct Remove {
        QUuid id;
        Markup snapshot; // the markup as it was; not consulted when applying
        qsizetype index = 0;
        bool operator==(const Remove&) const = default;
    };
    struct Replace {
        Markup before; // not consulted when applying
        Markup after;
        bool operator==(const Replace&) const = default;
    };
    struct SetScale {
        int page = 0;
        std::optional<PageScale> scale; // absent: remove the page's scale
        bool operator==(const SetScale&) const = default;
    };
    struct Group {
        std::vector<MarkupCommand> commands; // applied in order as one step
        bool operator==(const Group& other) const;
    };

    using Change = std::variant<Add, Remove, Replace, SetScale, Group>;
    Change change;

    static MarkupCommand addMarkup(Markup markup, std::optional<qsizetype> index = std::nullopt);
    static MarkupCommand removeMarkup(QUuid id, Markup snapshot, qsizetype index);
    static MarkupCommand replaceMarkup(Markup before, Markup after);
    static MarkupCommand setScale(int page, std::optional<PageScale> scale);
    static MarkupCommand group(std::vector<MarkupCommand> commands);

    template <class T>
    const T* as() const {
        return std::get_if<T>(&change);
    }

    void apply(DocumentMarkupState& state) const;

    // The command that undoes this one, computed against the state this one will meet.
    MarkupCommand inverted(const DocumentMarkupState& state) const;

    // The default undo title, e.g. "Add Rectangle" or "Edit Markups".
    QString actionName() const;

    bool operator==(const MarkupCommand& other) const;
};

} // namespace ostrel
