#pragma once

#include "annotations/PageScaleEntry.h"
#include "annotations/PayloadKind.h"
#include "markup/Markup.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>

#include <optional>

namespace ostrel {

// The JSON an annotation carries behind its contents marker: one markup, or the
// page scales of the document.
struct OstrelPayload {
    static constexpr qint64 currentVersion = 1;

    qint64 version = currentVersion; // any number is accepted on reading
    PayloadKind kind = PayloadKind::markup;
    std::optional<Markup> markup;
    std::optional<QList<PageScaleEntry>> scales;

    // "version" and "kind" are required; "markup" and "scales" are left out when absent.
    QJsonObject toJson() const;
    static std::optional<OstrelPayload> fromJson(const QJsonValue& value);

    friend bool operator==(const OstrelPayload&, const OstrelPayload&) = default;
};

} // namespace ostrel
