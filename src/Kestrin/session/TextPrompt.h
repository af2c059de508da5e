#pragma once

#include <QString>
#include <QUuid>

namespace kestrin {

// A pending request to edit the text of a markup; a new id each time one is raised, so asking
// twice for the same markup shows the sheet again.
struct TextPrompt {
    QUuid id;
    QUuid markupID;
    QString text; // shown for editing
    bool operator==(const TextPrompt&) const = default;
};

} // namespace kestrin
