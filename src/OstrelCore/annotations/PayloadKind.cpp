/*
 * Maps payload kinds to text and back; reading compares against the text that writing produces, so
 * a new kind must be added to both the switch and the list.
 */
#include "annotations/PayloadKind.h"

namespace ostrel {

QString name(PayloadKind kind) {
    switch (kind) {
    case PayloadKind::markup:
        return QStringLiteral("markup");
    case PayloadKind::scaleStore:
        return QStringLiteral("scaleStore");
    }
    return QString();
}

template <>
std::optional<PayloadKind> fromName<PayloadKind>(QStringView text) {
    for (const PayloadKind kind : {PayloadKind::markup, PayloadKind::scaleStore}) {
        if (text == name(kind)) {
            return kind;
        }
    }
    return std::nullopt;
}

} // namespace ostrel
