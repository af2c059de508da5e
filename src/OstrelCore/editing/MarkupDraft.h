#pragma once

#include "markup/Markup.h"
#include "markup/MarkupStyle.h"
#include "measure/PageScale.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace ostrel {

// What the factory needs besides the gesture's input to build a new markup.
struct MarkupDraft {
    int pageIndex = 0;
    QString author;
    std::optional<QString> subject; // absent: the builder's default subject
    MarkupStyle style;
    QDateTime now; // both creation and modification time
    std::optional<PageScale> scale;
    QList<Markup> existing; // only used to number counts
    QUuid id;
};

} // namespace ostrel
