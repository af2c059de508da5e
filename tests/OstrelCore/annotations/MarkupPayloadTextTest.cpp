/*
 * Holds two ways of writing a markup as JSON to the same characters: the direct writer
 * markupPayloadText and the general coder behind OstrelJSON::encode. Sample markups are altered to
 * reach unusual fields, numbers and texts, then written both ways and compared. The writer has
 * three outcomes: the full text, "{}" when a number is not finite, and no value when the text
 * cannot be written exactly. Several tests also check payloadJSON from AnnotationSerializer::spec,
 * which has to match the general coder in all three cases.
 */
#include <gtest/gtest.h>

#include "annotations/AnnotationSerializer.h"
#include "annotations/MarkupPayloadText.h"
#include "annotations/OstrelJSON.h"
#include "markup/MarkupSamples.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

using namespace ostrel;

namespace {

// The expected value in these tests: wraps the markup in its payload and encodes it without going
// through markupPayloadText directly.
QString generalText(const Markup& m) { return OstrelJSON::encode(AnnotationSerializer::payload(m)); }

// Every kind, each also with what the samples leave out: a fill, a callout without tip, a
// measurement with a unit, a lock, a layer, a rotation and texts that need escaping.
QList<Markup> markupsToWrite() {
    QList<Markup> all;
    // The loop variable is a copy, so each sample goes into the list twice: first untouched, then
    // with the changes below.
    for (Markup m : samples::sampleMarkupsOfEveryKind()) {
        all.append(m);
        // A third has no exact binary or short decimal form, so it shows whether both writers
        // print the same digits.
        m.style.fill = RGBA{0.25, 0.5, 1.0 / 3, 0.2};
        m.style.pattern = MarkupStrokePattern::cloud;
        m.style.cloudIntensity = 1.5;
        m.style.cloudInverted = true;
        m.style.fontName = QStringLiteral("Helvetica-Bold");
        m.style.lineStart = MarkupLineEnding::openArrow;
        m.style.textAlignment = MarkupTextAlignment::center;
        m.isLocked = true;
        m.layerName = QStringLiteral("A/B \"walls\"");
        m.rotationDegrees = -33.25;
        m.status = MarkupStatus::accepted;
        // The last symbol lies outside the 16-bit range and is held as a surrogate pair. A
        // complete pair must be written, unlike the lone halves tested further down.
        m.author = QString::fromUtf8("Zo\u00eb \u4e2d \U0001F600 back\\slash");
        // Mixes control characters that have a short JSON escape, such as tab, with ones that have
        // none, such as 0x01, and with 0x7f and U+2028, which JSON allows unescaped. Both writers
        // must treat each one alike.
        m.comments = QString::fromUtf8("line\nnext\ttab\r\b\f \x01\x1f end \x7f \u2028");
        if (auto* text = std::get_if<MarkupGeometry::Text>(&m.geometry.shape)) {
            text->calloutTip.reset();
            text->text = QStringLiteral("4/A-501 \"see\"");
        }
        if (m.measurement) {
            m.measurement->unit = LinearUnit::foot;
            m.measurement->isCalibrated = true;
            m.measurement->display = QString::fromUtf8("12'-6\u00bd\"");
        }
        all.append(m);
    }
    return all;
}

} // namespace

TEST(MarkupPayloadText, WritesWhatTheGeneralCoderWritesForEveryKind) {
    for (const Markup& m : markupsToWrite()) {
        SCOPED_TRACE(name(m.kind).toStdString());
        const std::optional<QString> written = markupPayloadText(m);
        // Stops the test here, because dereferencing an empty optional below would be undefined.
        ASSERT_TRUE(written.has_value());
        EXPECT_EQ(*written, generalText(m));
        EXPECT_EQ(AnnotationSerializer::spec(m, std::nullopt).payloadJSON, *written);
    }
}

TEST(MarkupPayloadText, WritesNumbersAsTheGeneralCoderDoes) {
    // Two to the power 53: above it a double can no longer hold every whole number, so the next
    // one up is two53 + 2. The neighbours on both sides are in the list, as is 4.5e15 + 0.5, which
    // is still small enough to keep its half.
    const double two53 = 9007199254740992.0;
    const double numbers[] = {0.0,    -0.0,      1.0,          -1.0,     0.1,       -0.5,       1.0 / 3,     2.0 / 3,
                              1e-7,   1.5e-5,    0.0001,       123456.789, 1e15,    1e16,       1e17,        1e21,
                              1e22,   -1e300,    two53,        -two53,   two53 + 2, -two53 - 2, two53 - 1,   4.5e15 + 0.5,
                              5e-324, std::numeric_limits<double>::max(), std::numeric_limits<double>::min(),
                              2592.123456789012, 1727.9999999999998};
    // And numbers of every size: random bit patterns, and page coordinates.
    std::vector<double> all(std::begin(numbers), std::end(numbers));
    // The fixed seed gives the same bit patterns on every run, so a failure can be repeated.
    std::mt19937_64 random(21);
    std::uniform_real_distribution<double> page(-3000, 3000);
    // A pass adds one or two numbers, depending on whether the pattern is finite, so the list ends
    // with 2000 or 2001 entries.
    while (all.size() < 2000) {
        const quint64 bits = random();
        double x = 0;
        // Copying the bytes reads the pattern as a double without breaking the aliasing rules.
        std::memcpy(&x, &bits, sizeof x);
        // Infinities and NaNs would turn the whole text into "{}", which has its own test below.
        if (std::isfinite(x)) {
            all.push_back(x);
        }
        all.push_back(page(random));
    }
    for (double x : all) {
        SCOPED_TRACE(x);
        Markup m = samples::sampleMarkup(MarkupKind::count);
        m.rotationDegrees = x;
        m.style.lineWidth = -x;
        // Each number is tried in several forms: as it is, negated as line width, and divided by
        // 7, which mostly brings a long run of digits. For 5e-324 the division rounds to zero.
        m.geometry = MarkupGeometry::Count{{x, x / 7}, 12};
        const std::optional<QString> written = markupPayloadText(m);
        ASSERT_TRUE(written.has_value());
        EXPECT_EQ(*written, generalText(m));
    }
}

TEST(MarkupPayloadText, AnswersAsTheGeneralCoderForNumbersThatAreNotFinite) {
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    // Builds a sample of the given kind, applies one change and returns it, so each entry below
    // differs from a sample only in what it names.
    const auto with = [](MarkupKind kind, auto&& change) {
        Markup m = samples::sampleMarkup(kind);
        change(m);
        return m;
    };
    const Markup markups[] = {
        with(MarkupKind::rectangle, [&](Markup& m) { m.style.opacity = nan; }),
        with(MarkupKind::pen, [&](Markup& m) { m.geometry = MarkupGeometry::Stroke{{{0, 0}, {inf, 1}}}; }),
        with(MarkupKind::count, [&](Markup& m) { m.rotationDegrees = -inf; }),
        with(MarkupKind::ellipse, [&](Markup& m) { m.style.fill = RGBA{0, 0, nan, 1}; }),
        // Last in the text, after everything else has been written.
        with(MarkupKind::textBox, [&](Markup& m) { m.style.cloudIntensity = nan; }),
        // Not finite and not writable exactly: not finite decides.
        with(MarkupKind::textBox, [&](Markup& m) {
            m.style.lineWidth = nan;
            m.comments = QString(QChar(0xD800));
        }),
    };
    for (const Markup& m : markups) {
        SCOPED_TRACE(name(m.kind).toStdString());
        // Checks first that the general coder really gives "{}", so the next line does not compare
        // against a wrong assumption.
        ASSERT_EQ(generalText(m), QStringLiteral("{}"));
        EXPECT_EQ(markupPayloadText(m), std::optional<QString>(QStringLiteral("{}")));
        EXPECT_EQ(AnnotationSerializer::spec(m, std::nullopt).payloadJSON, QStringLiteral("{}"));
    }
}

TEST(MarkupPayloadText, LeavesWhatItCannotWriteExactlyToTheGeneralCoder) {
    Markup loneSurrogate = samples::sampleMarkup(MarkupKind::textBox);
    loneSurrogate.comments = QString(QChar(0xD800)) + QStringLiteral("x");
    Markup lowFirst = samples::sampleMarkup(MarkupKind::textBox);
    // Both halves of a pair are present but in the wrong order, so they do not combine into one
    // character.
    lowFirst.author = QString(QChar(0xDC00)) + QChar(0xD800);
    for (const Markup& m : {loneSurrogate, lowFirst}) {
        // No value means "use the general coder", which is different from "{}", a finished answer.
        EXPECT_FALSE(markupPayloadText(m).has_value());
        // The record still carries what the general coder makes of it.
        EXPECT_EQ(AnnotationSerializer::spec(m, std::nullopt).payloadJSON, generalText(m));
    }
}
