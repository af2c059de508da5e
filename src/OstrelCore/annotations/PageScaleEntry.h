#pragma once

#include "measure/PageScale.h"

#include <QJsonObject>
#include <QJsonValue>

#include <optional>

namespace ostrel {

// One page's scale inside a scale-store payload.
struct PageScaleEntry {
    qint64 page = 0; // 0-based page index
    PageScale scale;

    // {"page", "scale"}, both required.
    QJsonObject toJson() const;
    static std::optional<PageScaleEntry> fromJson(const QJsonValue& value);

    friend bool operator==(const PageScaleEntry&, const PageScaleEntry&) = default;
};

} // namespace ostrel
