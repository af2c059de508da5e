#pragma once

#include "annotations/OstrelJSON.h"
#include "markup/Markup.h"
#include "measure/PageScale.h"

#include <QString>

#include <optional>

// What an opened document does with what it read, shared by the fuzz entries: every
// value read from a file goes through the same code as in the program.
namespace kestrin::FuzzUse {

// Shows lengths, areas and coordinates in the scale.
void useScale(const ostrel::PageScale& scale);

// Remeasures the markup in the page's scale, takes its bounds, hit-tests it, draws it into a
// thumbnail (this needs a QGuiApplication; a cloudy markup's scallops are worked out there, as
// the program works them out nowhere else) and writes its annotation record; the record must
// read back as the same markup unless the writer could not encode it.
void useMarkup(const ostrel::Markup& markup, const std::optional<ostrel::PageScale>& scale, QString& findings);

// A decoded value must survive the writer: its text decodes to an equal value and encodes
// to the same text again. "{}" is the writer's answer to a non-finite number.
template <class T>
void checkRoundTrip(const T& value, const char* what, QString& findings) {
    const QString text = ostrel::OstrelJSON::encode(value);
    if (text == u"{}") {
        return;
    }
    const std::optional<T> again = ostrel::OstrelJSON::decode<T>(text);
    if (!again) {
        findings += QStringLiteral("%1 does not decode from its own text %2\n").arg(QLatin1String(what), text);
        return;
    }
    if (!(*again == value)) {
        findings += QStringLiteral("%1 changes on a round trip through %2\n").arg(QLatin1String(what), text);
    }
    const QString second = ostrel::OstrelJSON::encode(*again);
    if (second != text) {
        findings += QStringLiteral("%1 encodes as %2, then as %3\n").arg(QLatin1String(what), text, second);
    }
}

} // namespace kestrin::FuzzUse
