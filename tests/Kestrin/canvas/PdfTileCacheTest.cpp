#include <gtest/gtest.h>

#include "canvas/PdfTileCache.h"
#include "markup/MarkupSamples.h"

#include <cstring>
#include <map>

using namespace kestrin;

namespace {

ostrel::Markup box(int serial, double x) {
    ostrel::Markup m = ostrel::samples::sampleMarkup(ostrel::MarkupKind::rectangle);
    m.id = QUuid::createUuidV5(QUuid(), QString::number(serial));
    m.geometry = ostrel::MarkupGeometry::Rectangle{{x, 100, 50, 40}};
    return m;
}

// The same values in a list of its own, sharing nothing with `list`.
QList<ostrel::Markup> copied(const QList<ostrel::Markup>& list) {
    QList<ostrel::Markup> copy;
    for (const ostrel::Markup& m : list) {
        copy.append(m);
    }
    return copy;
}

} // namespace

// A composed tile is reused while its stamp of revisions holds: a revision must follow the
// markup's value, whatever the order of the list, a copy of it, or a markup that left and came
// back. Markups of the same letter share a revision; each other letter has one of its own.
TEST(PdfTileCache, RevisionsFollowEachMarkupsValue) {
    const ostrel::Markup a = box(1, 10);
    const ostrel::Markup b = box(2, 200);
    const ostrel::Markup c = box(3, 400);
    const ostrel::Markup movedA = box(1, 30);
    ostrel::Markup recolouredB = b;
    recolouredB.style.stroke = ostrel::RGBA{1, 0, 0, 1};
    const QList<ostrel::Markup> first = {a, b, c};

    const struct {
        const char* what;
        QList<ostrel::Markup> markups;
        const char* revisions;  // one letter per markup
    } steps[] = {
        {"shown", first, "abc"},
        {"the same list again", first, "abc"},
        {"equal values in a list of their own", copied(first), "abc"},
        {"a moved", {movedA, b, c}, "dbc"},
        {"reordered", {c, movedA, b}, "cdb"},
        {"a removed", {c, b}, "cb"},
        {"a back as it left", {movedA, c, b}, "dcb"},
        {"b recoloured", {movedA, c, recolouredB}, "dce"},
    };
    PdfTileCache cache;
    std::map<char, quint64> named;
    std::map<quint64, char> names;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        const std::vector<quint64> revisions = cache.revisionsOf(step.markups);
        ASSERT_EQ(revisions.size(), std::strlen(step.revisions));
        for (std::size_t i = 0; i < revisions.size(); ++i) {
            const char name = step.revisions[i];
            EXPECT_NE(revisions[i], 0u);
            const auto [known, isNew] = named.try_emplace(name, revisions[i]);
            EXPECT_EQ(known->second, revisions[i]) << "markup " << i << " should keep revision " << name;
            const auto [owner, unseen] = names.try_emplace(revisions[i], name);
            EXPECT_EQ(owner->second, name) << "markup " << i << " took the revision of " << owner->second;
        }
    }
}
