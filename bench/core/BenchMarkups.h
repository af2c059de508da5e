/*
 * Builds a list of synthetic markups in one loop, with places, sizes, texts and dates drawn from a
 * single seeded generator. Kind, id and turning follow from the index alone. Some geometries take
 * further draws, so a draw added, removed or moved changes the markups after it, and timings from
 * before and after no longer compare.
 */
#pragma once

// A reproducible sheet of markups of every kind for the benchmarks: sizes and
// point counts like those of real drawings, one in ten turned. They start inside
// `area` (a 36 x 24 inch sheet unless told).

#include "markup/Markup.h"

#include <QList>
#include <QStringList>
#include <QUuid>

#include <random>

namespace bench {

using namespace ostrel;

inline QList<Markup> sheetOfMarkups(int count, int pages = 1, unsigned seed = 7, Rect2 area = {0, 0, 2592, 1728}) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> posX(area.minX(), area.maxX()), posY(area.minY(), area.maxY()),
        size(20, 200), step(-15, 15);
    // `pages` must be at least 1: with 0 the page range would run from 0 to -1.
    std::uniform_int_distribution<int> page(0, pages - 1), day(1, 28), pick(0, 1 << 20);
    const QStringList authors{QStringLiteral("Ana Reviewer"), QStringLiteral("bob"), QStringLiteral("Bob"),
                              QString::fromUtf8("Zo\u00eb Martins"), QStringLiteral("J. Okafor"),
                              QString::fromUtf8("\u00c9milie Roux")};
    const QStringList words{QStringLiteral("Verify"), QStringLiteral("dimension"), QStringLiteral("on site"),
                            QStringLiteral("see detail"), QString::fromUtf8("cl\u00f6ud"), QStringLiteral("RFI 112"),
                            QStringLiteral("door"), QStringLiteral("frame"), QStringLiteral("revise")};
    QList<Markup> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        // The cast relies on the sixteen kinds having the values 0 to 15. Index 20 gives kind 4,
        // and 10,000 markups give 625 of each kind.
        const auto kind = MarkupKind(i % 16);
        Markup m;
        // The id depends on the index alone, so two sheets share ids even when their seeds differ.
        m.id = QUuid::createUuidV5(QUuid(), QString::number(i));
        m.kind = kind;
        m.pageIndex = page(rng);
        m.author = authors[pick(rng) % authors.size()];
        m.createdAt = QDateTime(QDate(2024, 3, day(rng)), QTime(pick(rng) % 24, pick(rng) % 60), Qt::UTC);
        m.modifiedAt = m.createdAt;
        m.subject = defaultSubject(kind);
        m.comments = words[pick(rng) % words.size()] + QLatin1Char(' ') + words[pick(rng) % words.size()];
        m.status = MarkupStatus(pick(rng) % 5);
        m.style = MarkupStyle::standard(kind);
        // Ten and sixteen are both even, so only kinds with an even value are turned: index 10
        // gives kind 10, 20 gives 4, 30 gives 14.
        m.rotationDegrees = i % 10 == 0 ? 30 : 0;
        // Only this point is held inside `area`. With x = 2500 and w = 180 a box ends at 2680,
        // past the default sheet's 2592.
        const Vec2 o{posX(rng), posY(rng)};
        const double w = size(rng), h = size(rng);
        const Rect2 r{o.x, o.y, w, h};
        // A step goes -10 to 20 in x and -15 to 15 in y, so a path drifts right, by about 295 over
        // the 59 steps of a pen stroke.
        const auto walk = [&](int n) {
            QList<Vec2> pts{o};
            for (int k = 1; k < n; ++k) {
                pts.append(pts.back() + Vec2{step(rng) + 5, step(rng)});
            }
            return pts;
        };
        using G = MarkupGeometry;
        switch (kind) {
        case MarkupKind::pen:
            m.geometry = G::Stroke{walk(60)};
            break;
        case MarkupKind::highlight:
            m.geometry = G::Quads{{{o.x, o.y, w, 12}, {o.x, o.y - 14, w * 0.7, 12}}};
            break;
        case MarkupKind::textBox:
            m.geometry = G::Text{r, m.comments, std::nullopt};
            break;
        case MarkupKind::callout:
            m.geometry = G::Text{r, m.comments, o - Vec2{40, 40}};
            break;
        case MarkupKind::cloud:
            m.geometry = G::Cloud{r};
            break;
        case MarkupKind::cumulus:
            m.geometry = G::Cumulus{{o, o + Vec2{w, 0}, o + Vec2{w, h}, o + Vec2{0, h}}, {o.x + w + 20, o.y + h, 120, 40}, m.comments};
            break;
        case MarkupKind::rectangle:
            m.geometry = G::Rectangle{r};
            break;
        case MarkupKind::ellipse:
            m.geometry = G::Ellipse{r};
            break;
        case MarkupKind::line:
        case MarkupKind::arrow:
        case MarkupKind::length:
            // h - 100 lies between -80 and 100, so lines slope both ways.
            m.geometry = G::Line{o, o + Vec2{w, h - 100}};
            break;
        case MarkupKind::polyline:
        case MarkupKind::polylength:
            m.geometry = G::Path{walk(8), false};
            break;
        case MarkupKind::polygon:
        case MarkupKind::area:
            m.geometry = G::Path{walk(8), true};
            break;
        case MarkupKind::count:
            m.geometry = G::Count{o, i};
            break;
        }
        out.append(m.remeasured(std::nullopt));
    }
    return out;
}

} // namespace bench
