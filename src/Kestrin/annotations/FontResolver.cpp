/*
 * Turns a PostScript-style font name into an installed family, weight and slant, and into a sized
 * QFont with line metrics. A name goes through resolve(), which consults a shared cache and on a
 * miss asks fontconfig, first for that exact PostScript name and then for the family and style
 * split out of it. Both searches pass the font file they find to readLineMetrics(), which reads
 * the tables itself. font() joins the result with a size and a device, and falls back to the
 * system font or to Qt's own metrics when either part is absent.
 */
#include "annotations/FontResolver.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QTextLayout>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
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
// Words are matched at the front of the remaining suffix, so order matters where one begins
// another: with "demi" ahead of "demibold", "demibold" would be read as "demi" (600) and then
// "bold" (700). Keep the array size equal to the number of entries, as a leftover element would
// have a null word.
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
    // A hyphen at either end leaves no family or no suffix, so the whole name is taken as a
    // regular family.
    if (dash <= 0 || dash == name.size() - 1) {
        return {name, 400, false};
    }
    Request request{name.left(dash), 400, false};
    QString rest = name.mid(dash + 1).toLower();
    // Each pass strips one word or gives up, so the loop ends. "semibolditalic" sets 600, then
    // leaves "italic", which adds the slant and keeps the weight. With two weight words the later
    // one wins.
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

// Big-endian, as OpenType files store numbers. The caller must have four bytes at `at`. Widening
// before the shift keeps a first byte of 128 or more from overflowing int.
quint32 u32(const QByteArray& data, qsizetype at) {
    const auto* b = reinterpret_cast<const uchar*>(data.constData()) + at;
    return (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3]);
}

// Big-endian and signed: bytes FF 38 give -200. Callers that need an unsigned field cast the
// result back through quint16.
int s16(const QByteArray& data, qsizetype at) {
    const auto* b = reinterpret_cast<const uchar*>(data.constData()) + at;
    return qint16(quint16((b[0] << 8) | b[1]));
}

// `length` bytes at `offset`, or nothing when the file is shorter.
QByteArray readAt(QFile& file, quint64 offset, qint64 length) {
    if (offset > quint64(file.size()) || !file.seek(qint64(offset))) {
        return {};
    }
    // All or nothing, so callers test only isEmpty() before indexing at fixed positions. A request
    // for zero bytes also comes back empty.
    QByteArray data = file.read(length);
    return data.size() == length ? data : QByteArray();
}

QString fcString(FcPattern* pattern, const char* object) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || value == nullptr) {
        return {};
    }
    // The string belongs to the pattern; the QString is a copy and outlives its destruction.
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
    // Fontconfig has its own weight scale, on which bold is 200; this maps it to OpenType's 700. A
    // pattern with no readable weight counts as regular.
    const double ot = FcWeightToOpenTypeDouble(weight);
    if (!std::isfinite(ot)) {
        return 400;
    }
    return static_cast<int>(std::lround(std::clamp(ot, 1.0, 1000.0)));
}

bool isItalic(FcPattern* pattern) {
    int slant = FC_SLANT_ROMAN;
    // A missing slant leaves roman in place; oblique counts as italic.
    FcPatternGetInteger(pattern, FC_SLANT, 0, &slant);
    return slant != FC_SLANT_ROMAN;
}

std::optional<LineMetrics> metricsOf(FcPattern* font) {
    const QString file = fcString(font, FC_FILE);
    // A pattern without an index means face 0. An index of 0x20001 reaches readLineMetrics() as
    // face 1.
    int index = 0;
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    if (file.isEmpty()) {
        return std::nullopt;
    }
    // The upper bits of a fontconfig index name variable-font instances.
    return readLineMetrics(file, index & 0xFFFF);
}

// An installed font whose PostScript name is exactly `name`.
std::optional<Face> byPostScriptName(const QString& name) {
    const QByteArray utf8 = name.toUtf8();
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_POSTSCRIPT_NAME, reinterpret_cast<const FcChar8*>(utf8.constData()));
    // The listed fonts carry only these properties, so anything read from them below has to be
    // named here.
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_WEIGHT, FC_SLANT, FC_FILE, FC_INDEX, nullptr);
    FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
    std::optional<Face> face;
    if (fonts != nullptr && fonts->nfont > 0) {
        FcPattern* font = fonts->fonts[0];
        const QString family = fcString(font, FC_FAMILY);
        if (!family.isEmpty()) {
            // The name was exact, so weight and slant come from the font itself, whereas
            // byFamily() keeps the requested ones. Missing metrics do not reject the face.
            face = Face{family, openTypeWeight(font), isItalic(font), metricsOf(font)};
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
    // The substitutions must come before both the family scan and the match: they add the aliases
    // that the scan collects and complete the pattern that FcFontMatch() expects.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);

    QStringList accepted;
    for (int i = 0;; ++i) {
        FcValue value;
        FcValueBinding binding = FcValueBindingWeak;
        if (FcPatternGetWithBinding(pattern, FC_FAMILY, i, &value, &binding) != FcResultMatch) {
            break;
        }
        // The requested family was added with a strong binding, so it is in the list too, beside
        // its accepted aliases.
        if (binding != FcValueBindingWeak && value.type == FcTypeString) {
            accepted.append(QString::fromUtf8(reinterpret_cast<const char*>(value.u.s)));
        }
    }

    std::optional<Face> face;
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    if (match != nullptr) {
        const QString family = fcString(match, FC_FAMILY);
        // FcFontMatch() returns the nearest font even for an unknown family, so a match counts
        // only when its family was accepted above.
        if (!family.isEmpty() && accepted.contains(family, Qt::CaseInsensitive)) {
            face = Face{family, request.weight, request.italic, metricsOf(match)};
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
    // The exact name goes first because it needs no guess about what the hyphen means.
    if (std::optional<Face> exact = byPostScriptName(name)) {
        return exact;
    }
    return byFamily(parse(name));
}

} // namespace

std::optional<Face> resolve(const QString& postScriptName) {
    // One cache for every thread: each render thread asking fontconfig itself for the same
    // names costs a fresh thread milliseconds. Looked up outside the lock (fontconfig is
    // thread-safe); two threads asking at once both look up and store the same answer.
    static std::mutex mutex;
    static QHash<QString, std::optional<Face>> cache;
    {
        std::lock_guard lock(mutex);
        const auto found = cache.constFind(postScriptName);
        if (found != cache.constEnd()) {
            // Misses are stored as well, so an unknown name is not searched for again. The copy is
            // made under the lock, since another thread may clear the cache.
            return *found;
        }
    }
    std::optional<Face> face = lookUp(postScriptName);
    std::lock_guard lock(mutex);
    // Tested before inserting, so the cache holds at most 257 names before it starts afresh.
    if (cache.size() > 256) {
        cache.clear();
    }
    cache.insert(postScriptName, face);
    return face;
}

std::optional<LineMetrics> readLineMetrics(const QString& fontFile, int index) {
    QFile file(fontFile);
    if (index < 0 || !file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    quint64 directory = 0;
    QByteArray header = readAt(file, 0, 12);
    if (header.isEmpty()) {
        return std::nullopt;
    }
    // A collection lists one directory offset per face, four bytes each from byte 12: face 2 has
    // its entry at byte 20. The header is then read again at that face's own directory.
    if (header.startsWith("ttcf")) {
        const quint32 count = u32(header, 8);
        if (quint32(index) >= count) {
            return std::nullopt;
        }
        const QByteArray entry = readAt(file, 12 + 4 * quint64(index), 4);
        if (entry.isEmpty()) {
            return std::nullopt;
        }
        directory = u32(entry, 0);
        header = readAt(file, directory, 12);
        if (header.isEmpty()) {
            return std::nullopt;
        }
    } else if (index != 0) {
        return std::nullopt;
    }
    const quint32 version = u32(header, 0);
    if (version != 0x00010000 && version != 0x4F54544F /* OTTO */ && version != 0x74727565 /* true */) {
        return std::nullopt;
    }
    const int tableCount = int(quint16(s16(header, 4)));
    // Sixteen bytes per table record, so 12 tables take 192 bytes. A count of zero gives an empty
    // read and ends here.
    const QByteArray records = readAt(file, directory + 12, qint64(tableCount) * 16);
    if (records.isEmpty()) {
        return std::nullopt;
    }
    QByteArray head;
    QByteArray hhea;
    for (int i = 0; i < tableCount; ++i) {
        const qsizetype at = qsizetype(i) * 16;
        const QByteArray tag = records.mid(at, 4);
        if (tag == "head") {
            // Bytes 8 to 11 of a record hold the table's offset from the start of the file, even
            // in a collection, so `directory` is not added. The lengths read reach just past the
            // last field used: 18 + 2 here, 8 + 2 for "hhea".
            head = readAt(file, u32(records, at + 8), 20);
        } else if (tag == "hhea") {
            hhea = readAt(file, u32(records, at + 8), 10);
        }
    }
    if (head.isEmpty() || hhea.isEmpty()) {
        return std::nullopt;
    }
    const int unitsPerEm = int(quint16(s16(head, 18)));
    const int ascender = s16(hhea, 4);
    // The file stores the descender as negative below the baseline; LineMetrics wants it positive.
    const int descender = -s16(hhea, 6);
    const int lineGap = std::max(0, s16(hhea, 8));
    // The lower bound on the em also rules out division by zero.
    if (unitsPerEm < 16 || ascender <= 0 || descender < 0) {
        return std::nullopt;
    }
    const double em = unitsPerEm;
    // With 1000 units per em, 750, -250 and 100 become 0.75, 0.25 and 0.1.
    return LineMetrics{ascender / em, descender / em, lineGap / em};
}

SizedFont font(const QString& name, double size, const QPaintDevice& device, bool boldFallback) {
    const double dpi = device.logicalDpiY() > 0 ? device.logicalDpiY() : 72.0;
    SizedFont result;
    const std::optional<Face> face = resolve(name);
    if (face) {
        result.font.setFamilies({face->family});
        result.font.setWeight(static_cast<QFont::Weight>(face->weight));
        result.font.setStyle(face->italic ? QFont::StyleItalic : QFont::StyleNormal);
    } else {
        result.font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        result.font.setWeight(boldFallback ? QFont::Bold : QFont::Normal);
        result.font.setStyle(QFont::StyleNormal);
    }
    // Glyphs are scaled with the page, so metrics must not snap to device pixels.
    result.font.setHintingPreference(QFont::PreferNoHinting);
    // Qt turns points into pixels by dpi / 72, and this cancels it: size 12 at 96 dpi is set as 9
    // points and comes out 12 pixels high, one per user unit.
    result.font.setPointSizeF(size * 72.0 / dpi);
    if (face && face->metrics) {
        // Fractions of the em times the size: 0.75 at size 12 gives an ascent of 9.
        result.ascent = face->metrics->ascent * size;
        result.descent = face->metrics->descent * size;
        result.lineGap = face->metrics->lineGap * size;
    } else {
        // Built only once the font is complete, and for the same device, so the values are in the
        // same units as those above. Leading can be negative and is then taken as zero.
        const QFontMetricsF metrics(result.font, &device);
        result.ascent = metrics.ascent();
        result.descent = metrics.descent();
        result.lineGap = std::max(0.0, metrics.leading());
    }
    return result;
}

void warmUpThread() {
    QImage image(64, 16, QImage::Format_RGB32);
    image.fill(Qt::white);
    // Also puts "Helvetica" in the shared cache; the same image serves for sizing, layout and
    // drawing, so all three use one resolution.
    const SizedFont sized = font(QStringLiteral("Helvetica"), 10, image, false);
    QTextLayout layout(QStringLiteral("Note 0123456789"), sized.font, &image);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    // Declared after the image, so it is destroyed first and never outlives the device it paints
    // on.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    if (line.isValid()) {
        line.draw(&painter, {0, 0});
    }
}

} // namespace kestrin::FontResolver
