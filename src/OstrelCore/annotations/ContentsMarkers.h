#pragma once

#include <QString>
#include <QStringList>

// The lines that separate an annotation's visible contents from the JSON payload
// behind them. The core writes and reads payloads; the PDF bridge stores the joined
// text in /Contents. Both go through these functions so the format lives in one place.
namespace ostrel::ContentsMarkers {

// Line feed, U+FFFC, "Kestrin:", line feed: the only marker written.
QString current();
// Line feed, U+FFFC, "OstrelMac:", line feed: recognised on reading only.
QString legacy();
// Both markers in search order: current first.
QStringList all();

struct Split {
    QString visible;
    QString payload;

    friend bool operator==(const Split&, const Split&) = default;
};

// Cuts at the first current marker; only when there is none, at the first legacy
// marker; without either the whole text is visible and the payload is empty.
Split split(const QString& contents);

// The visible part of `visible` (an old marker and payload in it are dropped),
// then the current marker and the payload when the payload is not empty.
QString join(const QString& visible, const QString& payloadJSON);

} // namespace ostrel::ContentsMarkers
