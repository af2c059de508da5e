#include "annotations/FontResolver.h"

#include <QFontDatabase>
#include <QHash>
#include <QStringList>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace kestrin::FontResolver {

namespace {

struct Request {
    QString family;
    int weight = 400;
    bool italic = false;
};

// Style words of PostScript face suffixes, longest first so "semibold" wins over "bold".
struct StyleWord {
    const char* word;
    int weight; // 0: leaves the weight alone
    bool italic;
};
constexpr std::array<StyleWord, 19> styleWords{{
    {"extrabold", 800, false}, {"ultrabold", 800, false}, {"extralight", 200, false},
    {"ultralight", 200, false}, {"semibold", 600, false},  {"demibold", 600, false},
    {"regular", 400, false},    {"oblique", 0, true},      {"italic", 0, true},
    {"medium", 500, false},     {"normal", 400, false},    {"black", 900, false},
    {"heavy", 900, false},      {"light", 300, false},     {"roman", 400, false},
    {"bold", 700, false},       {"demi", 600, false},      {"book", 400, false},
    {"thin", 100, false},
}};

// "Helvetica-BoldOblique" -> Helvetica, 700, italic. A suffix made of anything
// but style words means the hyphen belongs to the family name.
Request parse(const QString& name) {
    const qsizetype dash = name.lastIndexOf(u'-');
    if (dash <= 0 || dash == name.size() - 1) {
        return {name, 400, false};
    }
    Request request{name.left(dash), 400, false};
    QString rest = name.mid(dash + 1).toLower();
    while (!rest.isEmpty()) {
        bool matched = false;
        for (const StyleWord& style : styleWords) {
            const QLatin1StringView word(style.word);
            if (rest.startsWith(word)) {
                if (style.weight != 0) {
                    request.weight = style.weight;
                }
                request.italic = request.italic || style.italic;
                rest.remove(0, word.size());
                matched = true;
                break;
            }
        }
        if (!matched) {
            return {name, 400, false};
        }
    }
    return request;
}

QString fcString(FcPattern* pattern, const char* object) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || value == nullptr) {
        return {};
    }
    return QString::fromUtf8(reinterpret_cast<const char*>(value));
}

int openTypeWeight(FcPattern* pattern) {
    double weight = FC_WEIGHT_REGULAR;
    if (FcPatternGetDouble(pattern, FC_WEIGHT, 0, &weight) != FcResultMatch) {
        int integral = FC_WEIGHT_REGULAR;
        if (FcPatternGetInteger(pattern, FC_WEIGHT, 0, &integral) == FcResultMatch) {
            weight = integral;
        }
    }
    const double ot = FcWeightToOpenTypeDouble(weight);
    if (!std::isfinite(ot)) {
        return 400;
    }
    return static_cast<int>(std::lround(std::clamp(ot, 1.0, 1000.0)));
}

bool isItalic(FcPattern* pattern) {
    int slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(pattern, FC_SLANT, 0, &slant);
    return slant != FC_SLANT_ROMAN;
}

// An installed font whose PostScript name is exactly `name`.
std::optional<Face> byPostScriptName(const QString& name) {
    const QByteArray utf8 = name.toUtf8();
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_POSTSCRIPT_NAME, reinterpret_cast<const FcChar8*>(utf8.constData()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_WEIGHT, FC_SLANT, nullptr);
    FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
    std::optional<Face> face;
    if (fonts != nullptr && fonts->nfont > 0) {
        FcPattern* font = fonts->fonts[0];
        const QString family = fcString(font, FC_FAMILY);
        if (!family.isEmpty()) {
            face = Face{family, openTypeWeight(font), isItalic(font)};
        }
    }
    if (fonts != nullptr) {
        FcFontSetDestroy(fonts);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return face;
}

// The family itself or a strongly bound alias of it (fontconfig's metric twins);
// the weakly bound generic fallbacks fontconfig appends do not count.
std::optional<Face> byFamily(const Request& request) {
    if (request.family.isEmpty()) {
        return std::nullopt;
    }
    const QByteArray utf8 = request.family.toUtf8();
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(utf8.constData()));
    FcPatternAddDouble(pattern, FC_WEIGHT, FcWeightFromOpenTypeDouble(request.weight));
    FcPatternAddInteger(pattern, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);

    QStringList accepted;
    for (int i = 0;; ++i) {
        FcValue value;
        FcValueBinding binding = FcValueBindingWeak;
        if (FcPatternGetWithBinding(pattern, FC_FAMILY, i, &value, &binding) != FcResultMatch) {
            break;
        }
        if (binding != FcValueBindingWeak && value.type == FcTypeString) {
            accepted.append(QString::fromUtf8(reinterpret_cast<const char*>(value.u.s)));
        }
    }

    std::optional<Face> face;
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    if (match != nullptr) {
        const QString family = fcString(match, FC_FAMILY);
        if (!family.isEmpty() && accepted.contains(family, Qt::CaseInsensitive)) {
            face = Face{family, request.weight, request.italic};
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return face;
}

std::optional<Face> lookUp(const QString& name) {
    if (name.trimmed().isEmpty()) {
        return std::nullopt;
    }
    if (std::optional<Face> exact = byPostScriptName(name)) {
        return exact;
    }
    return byFamily(parse(name));
}

} // namespace

std::optional<Face> resolve(const QString& postScriptName) {
    // Per thread, so drawing on worker threads shares nothing mutable.
    thread_local QHash<QString, std::optional<Face>> cache;
    const auto found = cache.constFind(postScriptName);
    if (found != cache.constEnd()) {
        return *found;
    }
    std::optional<Face> face = lookUp(postScriptName);
    if (cache.size() > 256) {
        cache.clear();
    }
    cache.insert(postScriptName, face);
    return face;
}

QFont font(const QString& name, double pixelSize, double dpi, bool boldFallback) {
    QFont result;
    if (const std::optional<Face> face = resolve(name)) {
        result.setFamilies({face->family});
        result.setWeight(static_cast<QFont::Weight>(face->weight));
        result.setStyle(face->italic ? QFont::StyleItalic : QFont::StyleNormal);
    } else {
        result = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        result.setWeight(boldFallback ? QFont::Bold : QFont::Normal);
        result.setStyle(QFont::StyleNormal);
    }
    // Glyphs are scaled with the page, so metrics must not snap to device pixels.
    result.setHintingPreference(QFont::PreferNoHinting);
    result.setPointSizeF(pixelSize * 72.0 / dpi);
    return result;
}

} // namespace kestrin::FontResolver
