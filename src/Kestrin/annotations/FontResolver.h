#pragma once

#include <QFont>
#include <QPaintDevice>
#include <QString>

#include <optional>

namespace kestrin::FontResolver {

// Vertical metrics of a face as fractions of its em, from its horizontal header:
// what a typesetter spaces lines with (Qt's engine takes the larger Windows values).
struct LineMetrics {
    double ascent = 0;
    double descent = 0; // positive, below the baseline
    double lineGap = 0;

    bool operator==(const LineMetrics&) const = default;
};

// An installed face found for a PostScript-style name.
struct Face {
    QString family;  // family name as the font database knows it
    int weight = 400; // OpenType weight, 100...900
    bool italic = false;
    std::optional<LineMetrics> metrics; // absent for fonts without the header (Type 1)

    bool operator==(const Face&) const = default;
};

// The horizontal-header metrics of face `index` of an OpenType or TrueType file
// (collections included); absent when the file has none or they make no sense.
std::optional<LineMetrics> readLineMetrics(const QString& fontFile, int index);

// Finds the face a PostScript-style name ("Helvetica-Bold", "Times-Roman",
// "NimbusSans-Italic") stands for: an installed font of that PostScript name, or
// the family before the last hyphen with the weight and slant its suffix names.
// A family resolves only to itself or to a metric twin fontconfig binds to it
// (Nimbus Sans for Helvetica), never to a generic fallback; absent otherwise.
// Results are cached for the process (under a lock), so it is safe and cheap from any thread.
std::optional<Face> resolve(const QString& postScriptName);

// A font ready for laying out text on one paint device, with the vertical
// metrics to space its lines by, in the painter's user units.
struct SizedFont {
    QFont font;
    double ascent = 0;
    double descent = 0;
    double lineGap = 0;
};

// The face of `name` at `size` units of the painter's user space on `device`;
// when the name does not resolve, the system font at that size, made bold when
// `boldFallback`.
SizedFont font(const QString& name, double size, const QPaintDevice& device, bool boldFallback);

// Lays out and draws a line in the default face on the calling thread. Qt keeps its fonts
// per thread, and a thread's first text costs milliseconds, partly under a lock every thread
// shares: a render thread calls this once when it starts, before any page needs it.
void warmUpThread();

} // namespace kestrin::FontResolver
