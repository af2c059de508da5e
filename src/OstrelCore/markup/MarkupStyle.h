#pragma once

#include "markup/MarkupKind.h"
#include "markup/MarkupLineEnding.h"
#include "markup/MarkupStrokePattern.h"
#include "markup/MarkupTextAlignment.h"
#include "markup/RGBA.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace ostrel {

// The look of a markup: colours, line, font, pattern, line endings, cloud.
struct MarkupStyle {
    RGBA stroke;
    std::optional<RGBA> fill;
    double lineWidth = 2.0;
    double opacity = 1.0;
    QString fontName = QStringLiteral("Helvetica");
    double fontSize = 14.0;
    RGBA fontColor = RGBA::red;
    MarkupStrokePattern pattern = MarkupStrokePattern::solid;
    MarkupLineEnding lineStart = MarkupLineEnding::none;
    MarkupLineEnding lineEnd = MarkupLineEnding::none;
    MarkupTextAlignment textAlignment = MarkupTextAlignment::left;
    double cloudIntensity = 0.0;
    bool cloudInverted = false;

    MarkupStyle() = default;
    // Keeps opacity within 0.05...1 and cloudIntensity within 0...2 (NaN: the
    // lower bound). Field assignment and decoding do not limit anything.
    MarkupStyle(RGBA stroke, std::optional<RGBA> fill, double lineWidth, double opacity, QString fontName,
                double fontSize, RGBA fontColor, MarkupStrokePattern pattern, MarkupLineEnding lineStart,
                MarkupLineEnding lineEnd, MarkupTextAlignment textAlignment, double cloudIntensity,
                bool cloudInverted);

    // The default style of new markups of a kind.
    static MarkupStyle standard(MarkupKind kind);

    bool usesCloudyBorder() const { return pattern == MarkupStrokePattern::cloud; }
    bool isBold() const;
    bool isItalic() const;
    void setBold(bool on);
    void setItalic(bool on);

    // Field by field; doubles exactly, the font name by canonical equivalence.
    bool operator==(const MarkupStyle& other) const;

    QJsonObject toJson() const;
    static std::optional<MarkupStyle> fromJson(const QJsonValue& value);
};

} // namespace ostrel
