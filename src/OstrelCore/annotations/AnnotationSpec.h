#pragma once

#include "annotations/MeasureDictionary.h"
#include "markup/RGBA.h"
#include "geometry/Rect2.h"
#include "geometry/Vec2.h"

#include <QList>
#include <QString>

#include <optional>

namespace ostrel {

// Everything written into or read out of one PDF annotation, with no tie to the PDF
// engine. Coordinates are page points; names (subtype, intent, endings) carry no slash.
// Plain fields start empty or zero; producers set every one of them.
struct AnnotationSpec {
    QString name;                       // /NM; a markup's id as 36-character text
    QString subtype;                    // /Subtype
    Rect2 rect;                         // /Rect
    std::optional<RGBA> stroke;         // /C
    std::optional<RGBA> fill;           // /IC
    double opacity = 0;                 // /CA
    double lineWidth = 0;               // border width
    QString contents;                   // visible /Contents, without marker and payload
    QString author;                     // /T
    QString subject;                    // /Subj
    QString creationDatePDF;            // /CreationDate
    QString modificationDatePDF;        // /M
    int flags = 0;                      // /F, a sum of AnnotationFlags bits
    QList<QList<Vec2>> inkList;         // /InkList, one point list per stroke
    QList<Vec2> vertices;               // /Vertices
    std::optional<Vec2> lineStart;      // first pair of /L
    std::optional<Vec2> lineEnd;        // second pair of /L
    QString startEnding;                // first name of /LE; "None" for none
    QString endEnding;                  // second name of /LE; "None" for none
    QList<Vec2> quadPoints;             // /QuadPoints, four points per quadrilateral
    std::optional<QString> fontName;
    std::optional<double> fontSize;
    std::optional<RGBA> fontColor;
    QList<Vec2> callout;                // /CL
    std::optional<QString> intent;      // /IT
    bool cloudy = false;                // /BE with style C
    double cloudIntensity = 0;
    QString payloadJSON;                // "" when there is none
    std::optional<MeasureDictionary> measure; // only in records the writer builds

    friend bool operator==(const AnnotationSpec&, const AnnotationSpec&) = default;
};

} // namespace ostrel
