/*
 * Joins an annotation's visible text to its payload with one marker and cuts the two apart again.
 */
#include "annotations/ContentsMarkers.h"

namespace ostrel::ContentsMarkers {

QString current() { return QStringLiteral(u"\n\uFFFCKestrin:\n"); }

QString legacy() { return QStringLiteral(u"\n\uFFFCOstrelMac:\n"); }

QStringList all() { return {current(), legacy()}; }

Split split(const QString& contents) {
    for (const QString& marker : all()) {
        const qsizetype at = contents.indexOf(marker);
        if (at >= 0) {
            return {contents.left(at), contents.mid(at + marker.size())};
        }
    }
    return {contents, QString()};
}

QString join(const QString& visible, const QString& payloadJSON) {
    // Cutting first stops payloads from stacking up when the text passed in was itself a joined
    // text.
    QString text = split(visible).visible;
    if (!payloadJSON.isEmpty()) {
        text += current();
        text += payloadJSON;
    }
    return text;
}

} // namespace ostrel::ContentsMarkers
