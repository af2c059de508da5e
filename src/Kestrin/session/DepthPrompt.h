#pragma once

#include <QUuid>

namespace kestrin {

// A pending request for the depth of a volume measurement; a new id each time one is raised.
struct DepthPrompt {
    QUuid id;
    QUuid markupID; // the area markup drawn with the volume tool
    bool operator==(const DepthPrompt&) const = default;
};

} // namespace kestrin
