#pragma once

#include <QString>

namespace ostrel {

// Why a scale text could not be read.
struct ScaleParseError {
    enum class Kind {
        unrecognized, // text holds the input exactly as given, before any clean-up
        empty,        // nothing left after clean-up
    };

    Kind kind = Kind::unrecognized;
    QString text;

    static ScaleParseError unrecognized(const QString& text) { return {Kind::unrecognized, text}; }
    static ScaleParseError empty() { return {Kind::empty, QString()}; }

    friend bool operator==(const ScaleParseError&, const ScaleParseError&) = default;
};

} // namespace ostrel
