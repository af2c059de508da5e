#pragma once

#include <QJsonValue>
#include <QStringView>

#include <optional>

namespace ostrel {

// Stored enumerations are written as their case names. Each enumeration pairs a
// `QString name(E)` overload with an explicit specialisation of this template, so
// readers write `fromName<LinearUnit>(text)`; any other text gives nothing.
template <class E>
std::optional<E> fromName(QStringView name);

// Every case in declaration order, for enumerations that specialise it.
template <class E>
constexpr auto allCases();

// Reads a case name from a JSON string; absent for any other value.
template <class E>
std::optional<E> enumFromJson(const QJsonValue& value) {
    if (!value.isString()) {
        return std::nullopt;
    }
    return fromName<E>(value.toString());
}

} // namespace ostrel
