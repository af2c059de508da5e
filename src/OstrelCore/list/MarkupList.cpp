/*
 * Filters markups and sorts the ones that pass. The search text is folded once per call, each
 * markup is tested against the filter, and each one kept gets a Row holding its precomputed sort
 * key. The rows are sorted by relation with the id as tie-break, and only then are the markups
 * copied into the result. makeRow and relation must be given the same sort key, since makeRow
 * fills only the fields that key compares.
 */
#include "list/MarkupList.h"

#include "support/TextFolding.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace ostrel::MarkupList {

namespace {

// A markup without a measurement orders as the lowest finite number.
constexpr double noMeasurement = std::numeric_limits<double>::lowest();

QString searchableText(const Markup& m) {
    const QChar lf(u'\n');
    const QString kind = displayName(m.kind);
    const QString page = QString::number(qint64(m.pageIndex) + 1); // 64-bit: the last index cannot overflow
    const QString status = label(m.status);
    QString text;
    // The 6 stands for the line feeds between the seven parts, so the text is built without
    // growing its buffer.
    text.reserve(kind.size() + page.size() + m.author.size() + m.subject.size() + m.comments.size() +
                 status.size() + (m.measurement ? m.measurement->display.size() : 0) + 6);
    text += kind;
    for (const QString* field : {&page, &m.author, &m.subject, &m.comments, &status}) {
        text += lf;
        text += *field;
    }
    text += lf;
    if (m.measurement) {
        text += m.measurement->display;
    }
    return text;
}

// `needle` is trimmed, folded and not empty.
bool matchesFolded(const Markup& m, const MarkupFilter& filter, const QString* needle) {
    if (filter.pageIndex && *filter.pageIndex != m.pageIndex) {
        return false;
    }
    if (!filter.kinds.empty() && !filter.kinds.contains(m.kind)) {
        return false;
    }
    if (!filter.statuses.empty() && !filter.statuses.contains(m.status)) {
        return false;
    }
    // The search comes last because it has to build and fold a text for the markup, while the
    // conditions above only compare values. A null needle means no search.
    if (!needle) {
        return true;
    }
    return foldedForSearch(searchableText(m)).contains(*needle);
}

// Trimming comes before the emptiness test, so a search of blanks alone sets no condition. The
// result is separate from the filter so that rows can fold it once and reuse it for every markup.
std::optional<QString> foldedNeedle(const MarkupFilter& filter) {
    const QString trimmed = filter.search.trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    return foldedForSearch(trimmed);
}

// Turns the two one-sided comparisons into -1, 0 or 1; neither being true means equal.
int sign(bool less, bool greater) {
    return less ? -1 : (greater ? 1 : 0);
}

// Invalid dates order first and equal to each other, so the order stays total.
struct DateKey {
    // Must stay declared before msecs: the defaulted comparison goes in declaration order and
    // false is less than true, so validity decides first. Invalid keys all keep msecs at 0 and
    // thus compare equal.
    bool valid = false;
    qint64 msecs = 0;

    static DateKey of(const QDateTime& date) {
        return date.isValid() ? DateKey{true, date.toMSecsSinceEpoch()} : DateKey{};
    }
    friend auto operator<=>(const DateKey&, const DateKey&) = default;
};

// The sort key of one row, computed once so that comparisons do not allocate.
struct Row {
    // Points into the caller's span, so a Row must not outlive the call that made it.
    const Markup* markup = nullptr;
    QString text;
    int page = 0;
    DateKey date;
    double number = 0;
};

// Covers the text columns only; page, date and measurement are compared through their own Row
// fields and give an empty text here.
QString sortText(const Markup& m, MarkupSortKey key) {
    switch (key) {
    case MarkupSortKey::type:
        return displayName(m.kind);
    case MarkupSortKey::author:
        return m.author;
    case MarkupSortKey::subject:
        return m.subject;
    case MarkupSortKey::comments:
        return m.comments;
    case MarkupSortKey::status:
        return label(m.status);
    case MarkupSortKey::page:
    case MarkupSortKey::date:
    case MarkupSortKey::measurement:
        break;
    }
    return {};
}

Row makeRow(const Markup& m, MarkupSortKey key) {
    Row row;
    row.markup = &m;
    switch (key) {
    case MarkupSortKey::page:
        row.page = m.pageIndex;
        // The creation date orders markups that share a page.
        row.date = DateKey::of(m.createdAt);
        break;
    case MarkupSortKey::date:
        row.date = DateKey::of(m.createdAt);
        break;
    case MarkupSortKey::measurement:
        // NaN would make the comparison inconsistent; it counts as no measurement.
        row.number = (m.measurement && !std::isnan(m.measurement->worldValue)) ? m.measurement->worldValue
                                                                                : noMeasurement;
        break;
    default:
        row.text = loweredWithoutDiacritics(sortText(m, key));
        break;
    }
    return row;
}

// -1, 0 or 1: a total preorder for every key.
int relation(const Row& a, const Row& b, MarkupSortKey key) {
    switch (key) {
    case MarkupSortKey::page:
        if (a.page != b.page) {
            return a.page < b.page ? -1 : 1;
        }
        return sign(a.date < b.date, b.date < a.date);
    case MarkupSortKey::date:
        return sign(a.date < b.date, b.date < a.date);
    case MarkupSortKey::measurement:
        return sign(a.number < b.number, b.number < a.number);
    default: {
        // Character order of the folded texts, not a language's collation.
        const int c = QString::compare(a.text, b.text, Qt::CaseSensitive);
        return sign(c < 0, c > 0);
    }
    }
}

// Orders as the canonical upper-case text would: the hexadecimal digits of the
// fields, most significant first (QUuid's own operator< looks at the variant first).
bool idTextLess(const QUuid& a, const QUuid& b) {
    // The first differing field decides, and later ones matter only when all earlier ones are
    // equal. An id whose data1 is 1 precedes one whose data1 is 2, whatever follows.
    if (a.data1 != b.data1) {
        return a.data1 < b.data1;
    }
    if (a.data2 != b.data2) {
        return a.data2 < b.data2;
    }
    if (a.data3 != b.data3) {
        return a.data3 < b.data3;
    }
    return std::lexicographical_compare(std::begin(a.data4), std::end(a.data4), std::begin(b.data4),
                                        std::end(b.data4));
}

} // namespace

bool matches(const Markup& markup, const MarkupFilter& filter) {
    // The optional owns the folded text and the pointer only borrows it, so it has to live until
    // matchesFolded returns.
    const std::optional<QString> needle = foldedNeedle(filter);
    return matchesFolded(markup, filter, needle ? &*needle : nullptr);
}

QList<Markup> rows(std::span<const Markup> markups, const MarkupFilter& filter, const MarkupSort& sort) {
    const std::optional<QString> needle = foldedNeedle(filter);
    std::vector<Row> kept;
    for (const Markup& m : markups) {
        if (matchesFolded(m, filter, needle ? &*needle : nullptr)) {
            kept.push_back(makeRow(m, sort.key));
        }
    }
    // The value relation must give for a to come before b. In descending order, measurements 5 and
    // 3 give relation 1, which equals before, so 5 comes first.
    const int before = sort.ascending ? -1 : 1;
    std::stable_sort(kept.begin(), kept.end(), [&](const Row& a, const Row& b) {
        const int r = relation(a, b, sort.key);
        if (r != 0) {
            return r == before;
        }
        // Reached only on equal keys and independent of the direction, so reversing the sort does
        // not reverse the order within a tie. Entries with equal ids too keep their input order
        // through the stable sort.
        return idTextLess(a.markup->id, b.markup->id);
    });
    QList<Markup> result;
    result.reserve(qsizetype(kept.size()));
    for (const Row& row : kept) {
        result.append(*row.markup);
    }
    return result;
}

} // namespace ostrel::MarkupList
