#pragma once

// The rules a document session keeps between its PDF pages and its markups, checked on the
// real annotations of the pages after any step:
// - the managed annotations on the pages are exactly those of annotationMap(), each listed once,
//   one per displayed markup whose page exists, on that page, reading back (bridge + serializer)
//   as that markup; markups on missing pages have none;
// - adopted markups not edited since the import have no managed annotation: the file's own,
//   adoptedAnnotations(), is on the markup's page, listed once;
// - one hidden, unprinted scale store on page 0, holding state().scales, exactly when there are
//   scales; managedObjectNumbers() names these annotations and the adopted ones drawn from
//   their markups (those drawnMarkups() holds), and nothing else;
// - every other annotation is still on its page with all its keys as they were.

#include "annotations/AnnotationBridge.h"
#include "annotations/AnnotationFlags.h"
#include "annotations/AnnotationSerializer.h"
#include "annotations/KestrinMarkupAnnotation.h"
#include "pdf/PdfDocument.h"
#include "pdf/PdfPage.h"
#include "session/DocumentSession.h"

#include <QHash>
#include <gtest/gtest.h>
#include <QStringList>

#include <map>
#include <string>

namespace kestrin::testing {

// An annotation the session does not manage, with every key it had.
struct ForeignAnnotation {
    int page = 0;
    std::map<QByteArray, PdfValue> keys;
    bool operator==(const ForeignAnnotation&) const = default;
};
using ForeignAnnotations = std::map<int, ForeignAnnotation>; // by object number

inline std::map<QByteArray, PdfValue> annotationKeys(const PdfAnnotation& a) {
    std::map<QByteArray, PdfValue> keys;
    for (const QByteArray& key : a.keys()) {
        keys[key] = a.value(key).value_or(PdfValue());
    }
    return keys;
}

// Whether the annotation belongs to one of those (a popup whose /Parent it is).
inline bool belongsToAny(const PdfDocument& doc, const PdfAnnotation& a, const QSet<int>& numbers) {
    const std::optional<PdfValue> parent = a.value("Parent"); // the parent's dictionary
    if (!parent) {
        return false;
    }
    for (int number : numbers) {
        if (doc.resolve(PdfValue::reference(number)) == parent) {
            return true;
        }
    }
    return false;
}

// Every annotation of the document except the managed ones (and those of `adopted`, with their
// popups).
inline ForeignAnnotations foreignAnnotations(const PdfDocument& doc, const QSet<int>& managed = {},
                                             const QSet<int>& adopted = {}) {
    ForeignAnnotations foreign;
    for (int p = 0; p < doc.pageCount(); ++p) {
        const std::optional<PdfPage> page = doc.page(p);
        if (!page) {
            continue;
        }
        for (const PdfAnnotation& a : page->annotations()) {
            if (!managed.contains(a.objectNumber()) && !adopted.contains(a.objectNumber()) &&
                !belongsToAny(doc, a, adopted)) {
                foreign[a.objectNumber()] = {p, annotationKeys(a)};
            }
        }
    }
    return foreign;
}

inline QSet<int> adoptedNumbers(const DocumentSession& session) {
    QSet<int> numbers;
    for (const PdfAnnotation& a : session.adoptedAnnotations()) {
        numbers.insert(a.objectNumber());
    }
    return numbers;
}

// The annotations the session neither manages nor stands a markup for: they never change.
inline ForeignAnnotations foreignAnnotations(const DocumentSession& session) {
    return foreignAnnotations(session.pdfDocument(), session.managedObjectNumbers(), adoptedNumbers(session));
}

// Empty when every rule holds; otherwise one line per broken rule.
inline QStringList sessionInvariantViolations(const DocumentSession& session, const ForeignAnnotations& foreign) {
    QStringList broken;
    const PdfDocument doc = session.pdfDocument();
    const auto map = session.annotationMap();
    QHash<int, QUuid> idOfNumber;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        idOfNumber.insert(it.value()->objectNumber(), it.key());
    }
    const std::optional<PdfAnnotation> store = session.scaleAnnotation();
    const auto adopted = session.adoptedAnnotations();
    QHash<int, QUuid> adoptedOfNumber;
    QSet<QUuid> drawnIDs;
    for (const ostrel::Markup& m : session.drawnMarkups()) {
        drawnIDs.insert(m.id);
    }

    QSet<int> expectedNumbers(idOfNumber.keyBegin(), idOfNumber.keyEnd());
    if (store) {
        expectedNumbers.insert(store->objectNumber());
    }
    for (auto it = adopted.constBegin(); it != adopted.constEnd(); ++it) {
        adoptedOfNumber.insert(it.value().objectNumber(), it.key());
        if (map.contains(it.key())) {
            broken << QStringLiteral("adopted markup %1 has a managed annotation too").arg(it.key().toString());
        }
        if (drawnIDs.contains(it.key())) {
            expectedNumbers.insert(it.value().objectNumber());
        }
    }
    if (session.managedObjectNumbers() != expectedNumbers) {
        broken << QStringLiteral("managedObjectNumbers() is not the map's annotations and the scale store");
    }

    QHash<QUuid, int> foundOnPage;
    ForeignAnnotations foreignNow;
    int stores = 0;
    for (int p = 0; p < doc.pageCount(); ++p) {
        const std::optional<PdfPage> page = doc.page(p);
        if (!page) {
            continue;
        }
        for (const PdfAnnotation& a : page->annotations()) {
            const int number = a.objectNumber();
            const ostrel::AnnotationSpec spec = AnnotationBridge::read(a);
            if (ostrel::AnnotationSerializer::scales(spec)) {
                ++stores;
                if (!store || number != store->objectNumber() || p != 0) {
                    broken << QStringLiteral("a scale store %1 on page %2 that is not the session's").arg(number).arg(p);
                } else if (*ostrel::AnnotationSerializer::scales(spec) != session.state().scales) {
                    broken << QStringLiteral("the scale store does not hold the page scales");
                } else if ((spec.flags & ostrel::AnnotationFlags::hidden) == 0 ||
                           (spec.flags & ostrel::AnnotationFlags::print) != 0) {
                    broken << QStringLiteral("the scale store is shown or printed");
                }
                continue;
            }
            if (adoptedOfNumber.contains(number)) {
                const QUuid id = adoptedOfNumber.value(number);
                if (foundOnPage.contains(id)) {
                    broken << QStringLiteral("the adopted annotation of %1 is listed twice").arg(id.toString());
                }
                foundOnPage.insert(id, p);
                continue;
            }
            if (!idOfNumber.contains(number)) {
                const QList<int> adoptedNumbers = adoptedOfNumber.keys();
                if (!belongsToAny(doc, a, QSet<int>(adoptedNumbers.begin(), adoptedNumbers.end()))) {
                    foreignNow[number] = {p, annotationKeys(a)};
                }
                continue;
            }
            const QUuid id = idOfNumber.value(number);
            if (foundOnPage.contains(id)) {
                broken << QStringLiteral("the annotation of %1 is listed twice").arg(id.toString());
            }
            foundOnPage.insert(id, p);
            const std::optional<ostrel::Markup> shown = session.markup(id);
            const std::optional<ostrel::Markup> read = ostrel::AnnotationSerializer::markup(spec, p);
            if (!shown || !read || !(*read == *shown)) {
                broken << QStringLiteral("the annotation of %1 on page %2 does not read back as its markup")
                              .arg(id.toString())
                              .arg(p);
            }
        }
    }
    if (stores != ((session.state().scales.isEmpty() || doc.pageCount() == 0) ? 0 : 1)) {
        broken << QStringLiteral("%1 scale stores for %2 page scales").arg(stores).arg(session.state().scales.size());
    }

    QSet<QUuid> displayed;
    for (const ostrel::Markup& m : session.displayMarkups()) {
        displayed.insert(m.id);
        const bool pageExists = doc.page(m.pageIndex).has_value();
        if (pageExists && foundOnPage.value(m.id, -1) != m.pageIndex) {
            broken << QStringLiteral("markup %1 has no annotation on its page %2").arg(m.id.toString()).arg(m.pageIndex);
        }
        if (!pageExists && map.contains(m.id)) {
            broken << QStringLiteral("markup %1 on a missing page has an annotation").arg(m.id.toString());
        }
    }
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        if (!displayed.contains(it.key())) {
            broken << QStringLiteral("the map holds %1, which is not displayed").arg(it.key().toString());
        }
        if (!foundOnPage.contains(it.key()) && doc.page(it.value()->markup().pageIndex)) {
            broken << QStringLiteral("the annotation of %1 is on no page").arg(it.key().toString());
        }
    }
    if (foreignNow != foreign) {
        broken << QStringLiteral("annotations the session does not manage changed (%1 before, %2 now)")
                      .arg(foreign.size())
                      .arg(foreignNow.size());
    }
    return broken;
}

// For EXPECT_TRUE, with the broken rules as the message.
inline ::testing::AssertionResult holdsInvariants(const DocumentSession& session, const ForeignAnnotations& foreign) {
    const QStringList broken = sessionInvariantViolations(session, foreign);
    if (broken.isEmpty()) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << broken.join(QLatin1Char('\n')).toStdString();
}

} // namespace kestrin::testing
