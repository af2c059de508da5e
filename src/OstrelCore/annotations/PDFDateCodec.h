#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <optional>

// PDF date texts. Written always in UTC as "D:YYYYMMDDHHmmSSZ"; read leniently from
// the leading digits, which are taken as UTC whatever offset follows them.
namespace ostrel::PDFDateCodec {

QString string(const QDateTime& date);

// Absent when fewer than 8 number characters lead the text (after an optional "D:").
// Missing or unreadable pieces fall back to 2000-01-01 00:00:00; out-of-range
// pieces roll over into the next unit (month 13 is January of the next year).
std::optional<QDateTime> date(QStringView text);

} // namespace ostrel::PDFDateCodec
