#pragma once

#include "geometry/Rect2.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace kestrin {

// One result of the search panel: a markup whose texts hold the needle, or an occurrence of it in
// a page's text. A snapshot: it is not updated when the document changes afterwards.
struct SearchHit {
    QUuid id;     // fresh for every hit, so two searches never share one
    QString title; // the markup's subject, or the found text
    int page = 0;  // 0-based
    std::optional<ostrel::Rect2> rect;  // page points: the markup's bounds or the text's
    std::optional<QUuid> markupID;  // absent for a text hit

    friend bool operator==(const SearchHit&, const SearchHit&) = default;
};

} // namespace kestrin
