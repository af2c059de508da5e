#pragma once

#include <QFont>
#include <QString>

#include <optional>

namespace kestrin::FontResolver {

// An installed face found for a PostScript-style name.
struct Face {
    QString family;  // family name as the font database knows it
    int weight = 400; // OpenType weight, 100...900
    bool italic = false;

    bool operator==(const Face&) const = default;
};

// Finds the face a PostScript-style name ("Helvetica-Bold", "Times-Roman",
// "NimbusSans-Italic") stands for: an installed font of that PostScript name, or
// the family before the last hyphen with the weight and slant its suffix names.
// A family resolves only to itself or to a metric twin fontconfig binds to it
// (Nimbus Sans for Helvetica), never to a generic fallback; absent otherwise.
// Results are cached per thread, so it is safe and cheap from any thread.
std::optional<Face> resolve(const QString& postScriptName);

// The face of `name` at `pixelSize` units of the painter's user space on a
// device of `dpi` dots per inch; when the name does not resolve, the system
// font at that size, made bold when `boldFallback`.
QFont font(const QString& name, double pixelSize, double dpi, bool boldFallback);

} // namespace kestrin::FontResolver
