#pragma once

#include "annotations/AnnotationSpec.h"
#include "markup/MarkupKind.h"
#include "markup/MarkupStrokePattern.h"
#include "markup/MarkupTextAlignment.h"
#include "pdf/PdfAnnotation.h"

#include <QByteArray>
#include <QStringList>

#include <optional>
#include <vector>

// The only code that knows the PDF keys of the annotation format: writes an annotation record
// into a PDF annotation and reads any PDF annotation, ours or another program's, into a record.
// Keys are read and written raw, in user space (line, quad and ink points are page points).
// Nothing here fails: values of the wrong type read as missing and take their fallbacks.
namespace kestrin::AnnotationBridge {

// Keys only read (other programs write them; our records never carry them).
inline constexpr char subject[] = "/Subj";
inline constexpr char intent[] = "/IT";
inline constexpr char vertices[] = "/Vertices";
inline constexpr char callout[] = "/CL";
inline constexpr char opacity[] = "/CA";
inline constexpr char creationDate[] = "/CreationDate";
// Payload carrier of the former version.
inline constexpr char legacyPayload[] = "/OstrelMacPayload";
// Written and read.
inline constexpr char name[] = "/NM";
inline constexpr char borderEffect[] = "/BE";

// The current and the legacy contents marker, in search order.
QStringList legacyPayloadMarkers();

// Writes every field except subtype, opacity, subject, creation date, vertices, callout line,
// intent and measure. Line endings are written only together with both line points.
void apply(const ostrel::AnnotationSpec& spec, PdfAnnotation& annotation);

// A record of any annotation; measure is always absent.
ostrel::AnnotationSpec read(const PdfAnnotation& annotation);
// The keys read() looks at, bare and sorted for PdfAnnotation::values.
const std::vector<const char*>& readKeys();
// read() of the annotation whose values of readKeys() these are: touches no document, so many
// records read at once (PdfPage::forEachAnnotation) may be made on any threads.
ostrel::AnnotationSpec read(const std::vector<std::optional<PdfValue>>& values);

// "Ink", "Highlight", "FreeText", "Square", "Circle", "Line", "PolyLine" or "Polygon".
QByteArray subtype(ostrel::MarkupKind kind);

// /BS with the width; dashed [6 4], dotted [1 2], solid and cloud undashed.
void applyBorder(double lineWidth, ostrel::MarkupStrokePattern pattern, PdfAnnotation& annotation);

// Cloudy: /BE << /S /C /I intensity >> with 0 taken as 2 and the rest clamped to 0...2;
// otherwise any /BE is removed.
void applyBorderEffect(bool cloudy, double intensity, PdfAnnotation& annotation);

// Single properties, for in-place updates of an annotation's record.
void setBounds(const ostrel::Rect2& rect, PdfAnnotation& annotation);
// Opaque sRGB: the alpha stays out of /C.
void setColor(const ostrel::RGBA& color, PdfAnnotation& annotation);
// Absent removes the interior colour.
void setInteriorColor(const std::optional<ostrel::RGBA>& color, PdfAnnotation& annotation);
// The visible text cut before any marker it holds, then the current marker and the payload.
void setContents(const QString& visible, const QString& payloadJSON, PdfAnnotation& annotation);
// Only when the annotation has a border.
void setBorderWidth(double lineWidth, PdfAnnotation& annotation);
// /Q: 0 left, 1 centre, 2 right.
void setAlignment(ostrel::MarkupTextAlignment alignment, PdfAnnotation& annotation);

} // namespace kestrin::AnnotationBridge
