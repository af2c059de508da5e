#pragma once

#include "markup/Markup.h"
#include "list/MarkupFilter.h"
#include "list/MarkupSort.h"

#include <QList>

#include <span>

// The rows of the markups list: the markups that pass a filter, in a sort order.
// Pure; nothing is cached between calls.
namespace ostrel::MarkupList {

// Page, then kinds, then statuses, then the search text, which is looked for,
// ignoring case and diacritics, in the kind's name, the 1-based page number,
// author, subject, comments, status label and measurement text (joined by line
// feeds, so only a search containing a line feed spans two of them).
bool matches(const Markup& markup, const MarkupFilter& filter);

// The passing markups, stably sorted by the key in the chosen direction; equal
// keys fall back to the id text, ascending in both directions.
QList<Markup> rows(std::span<const Markup> markups, const MarkupFilter& filter, const MarkupSort& sort);

} // namespace ostrel::MarkupList
