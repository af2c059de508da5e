#pragma once

#include "markup/MarkupStatus.h"

#include <QDateTime>

namespace kestrin {

class DocumentSession;

// A status chosen from a canvas's menu: every selected markup gets it and is stamped `now`,
// one that already had it too, in one undo step named "Status". Nothing without a selection.
void applyStatus(DocumentSession& session, ostrel::MarkupStatus status,
                 const QDateTime& now = QDateTime::currentDateTimeUtc());

} // namespace kestrin
