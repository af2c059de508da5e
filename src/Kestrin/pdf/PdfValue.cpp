/*
 * Wraps each PDF object in a tagged variant and reads it back, and holds the codec for text
 * strings. The factories choose the alternative to store; the accessors probe for it and answer
 * nullopt or nullptr on a mismatch instead of throwing. Text is encoded once, when the value is
 * made, and decoded again on each read, so storage holds only bytes. Arrays and dictionaries sit
 * behind shared pointers to const, so copies of a value share their contents.
 */
#include "pdf/PdfValue.h"

#include <QStringDecoder>

#include <cmath>
#include <limits>

namespace kestrin {

namespace {

// PDFDocEncoding codes that differ from Latin-1 (0x18-0x1F, 0x80-0xA0); zero: same as Latin-1.
constexpr char16_t kDocEncodingLow[8] = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
// Indexed by code minus 0x80, so both the order and the 33 entries matter: 0xA0 reads index 32,
// the euro sign, where Latin-1 has a no-break space. 0x9F maps to itself.
constexpr char16_t kDocEncodingHigh[33] = {
    0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039, 0x203A, 0x2212,
    0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141,
    0x0152, 0x0160, 0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E, 0x009F, 0x20AC};

char16_t fromDocEncoding(unsigned char byte) {
    if (byte >= 0x18 && byte <= 0x1F) {
        return kDocEncodingLow[byte - 0x18];
    }
    if (byte >= 0x80 && byte <= 0xA0) {
        return kDocEncodingHigh[byte - 0x80];
    }
    return byte;
}

// Characters that PDFDocEncoding holds at their Latin-1 code; anything else needs UTF-16.
bool sameInDocEncoding(char16_t c) {
    // Every code accepted here is one that fromDocEncoding returns unchanged. 0xA0 is left out
    // because that byte decodes to the euro sign, and 0x18 to 0x1F because they decode to accents.
    return c == 0x09 || c == 0x0A || c == 0x0D || (c >= 0x20 && c <= 0x7E) || (c >= 0xA1 && c <= 0xFF && c != 0xAD);
}

} // namespace

// Strips a single slash, so "//A" becomes "/A" and "/" becomes empty. The result points into the
// caller's bytes; copy it if it must outlive them.
QByteArrayView pdfBareName(QByteArrayView name) {
    return name.startsWith('/') ? name.sliced(1) : name;
}

PdfValue PdfValue::boolean(bool value) { return PdfValue(Storage(value)); }
PdfValue PdfValue::integer(qint64 value) { return PdfValue(Storage(value)); }
PdfValue PdfValue::real(double value) { return PdfValue(Storage(value)); }
// Name is a type of its own, so a name and a string with equal bytes stay different values.
PdfValue PdfValue::name(QByteArrayView name) { return PdfValue(Storage(Name{pdfBareName(name).toByteArray()})); }
PdfValue PdfValue::string(const QByteArray& bytes) { return PdfValue(Storage(bytes)); }
PdfValue PdfValue::text(const QString& text) { return PdfValue(Storage(encodeText(text))); }
PdfValue PdfValue::reference(int objectNumber, int generation) {
    return PdfValue(Storage(Reference{objectNumber, generation}));
}

PdfValue PdfValue::array(PdfArray items) {
    return PdfValue(Storage(std::make_shared<const PdfArray>(std::move(items))));
}

PdfValue PdfValue::dictionary(PdfDictionary members) {
    return PdfValue(Storage(std::make_shared<const PdfDictionary>(std::move(members))));
}

PdfValue PdfValue::numbers(const std::vector<double>& numbers) {
    PdfArray items;
    items.reserve(numbers.size());
    for (double n : numbers) {
        items.push_back(real(n));
    }
    return array(std::move(items));
}

PdfValue::Kind PdfValue::kind() const {
    // The cases are positions in Storage, so reordering its alternatives means renumbering them
    // here.
    switch (m_storage.index()) {
    case 1: return Kind::Boolean;
    case 2: return Kind::Integer;
    case 3: return Kind::Real;
    case 4: return Kind::Name;
    case 5: return Kind::String;
    case 6: return Kind::Array;
    case 7: return Kind::Dictionary;
    case 8: return Kind::Reference;
    default: return Kind::Null;
    }
}

std::optional<bool> PdfValue::toBool() const {
    if (const bool* b = std::get_if<bool>(&m_storage)) {
        return *b;
    }
    return std::nullopt;
}

std::optional<qint64> PdfValue::toInteger() const {
    if (const qint64* i = std::get_if<qint64>(&m_storage)) {
        return *i;
    }
    if (const double* d = std::get_if<double>(&m_storage)) {
        // 2^63 is exact in double; anything at or beyond it does not fit.
        constexpr double limit = 9223372036854775808.0;
        // Converting an out-of-range double to an integer is undefined behaviour, so the check
        // must come before the cast. NaN and infinities fail it too; -2.7 passes and gives -2.
        if (std::isfinite(*d) && *d > -limit && *d < limit) {
            return static_cast<qint64>(*d);
        }
    }
    return std::nullopt;
}

std::optional<double> PdfValue::toNumber() const {
    if (const qint64* i = std::get_if<qint64>(&m_storage)) {
        // Integers beyond 2^53 in magnitude may be rounded to the nearest double.
        return static_cast<double>(*i);
    }
    if (const double* d = std::get_if<double>(&m_storage)) {
        return *d;
    }
    return std::nullopt;
}

std::optional<QByteArray> PdfValue::toName() const {
    if (const Name* n = std::get_if<Name>(&m_storage)) {
        return n->bytes;
    }
    return std::nullopt;
}

std::optional<QByteArray> PdfValue::toBytes() const {
    if (const QByteArray* s = std::get_if<QByteArray>(&m_storage)) {
        return *s;
    }
    return std::nullopt;
}

std::optional<QString> PdfValue::toText() const {
    if (const QByteArray* s = std::get_if<QByteArray>(&m_storage)) {
        return decodeText(*s);
    }
    return std::nullopt;
}

const PdfArray* PdfValue::toArray() const {
    if (const auto* a = std::get_if<std::shared_ptr<const PdfArray>>(&m_storage)) {
        // Borrowed: the pointer holds only while some value sharing this array is alive.
        return a->get();
    }
    return nullptr;
}

const PdfDictionary* PdfValue::toDictionary() const {
    if (const auto* d = std::get_if<std::shared_ptr<const PdfDictionary>>(&m_storage)) {
        return d->get();
    }
    return nullptr;
}

const PdfValue* PdfValue::member(QByteArrayView key) const {
    const PdfDictionary* d = toDictionary();
    if (!d) {
        return nullptr;
    }
    auto it = d->find(pdfBareName(key).toByteArray());
    // A member stored as a null value still gives a pointer; nullptr means the key is absent or
    // this is no dictionary.
    return it == d->end() ? nullptr : &it->second;
}

std::optional<std::vector<double>> PdfValue::toNumbers() const {
    const PdfArray* a = toArray();
    if (!a) {
        return std::nullopt;
    }
    std::vector<double> numbers;
    numbers.reserve(a->size());
    for (const PdfValue& item : *a) {
        std::optional<double> n = item.toNumber();
        if (!n) {
            // One item that is not a number rejects the whole array, while an empty array gives an
            // empty list.
            return std::nullopt;
        }
        numbers.push_back(*n);
    }
    return numbers;
}

std::optional<int> PdfValue::toReference() const {
    if (const Reference* r = std::get_if<Reference>(&m_storage)) {
        return r->number;
    }
    return std::nullopt;
}

const QByteArray* PdfValueBytes::of(const PdfValue& value) {
    if (const PdfValue::Name* n = std::get_if<PdfValue::Name>(&value.m_storage)) {
        return &n->bytes;
    }
    return std::get_if<QByteArray>(&value.m_storage);
}

int PdfValue::referenceGeneration() const {
    const Reference* r = std::get_if<Reference>(&m_storage);
    // Zero is also the answer for a value that is no reference; toReference() tells the two apart.
    return r ? r->generation : 0;
}

bool PdfValue::operator==(const PdfValue& other) const {
    // Different alternatives can only be equal as integer against real: integer(300) equals
    // real(300.0), but boolean(true) never equals integer(1).
    if (m_storage.index() != other.m_storage.index()) {
        const std::optional<double> a = toNumber();
        const std::optional<double> b = other.toNumber();
        return a && b && *a == *b;
    }
    // Arrays and dictionaries are compared by content before the variant comparison below, which
    // would compare their shared pointers by address.
    if (const PdfArray* a = toArray()) {
        return *a == *other.toArray();
    }
    if (const PdfDictionary* d = toDictionary()) {
        return *d == *other.toDictionary();
    }
    return m_storage == other.m_storage;
}

QByteArray PdfValue::encodeText(const QString& text) {
    bool docEncoding = true;
    for (QChar c : text) {
        if (!sameInDocEncoding(c.unicode())) {
            docEncoding = false;
            break;
        }
    }
    // Empty text also goes this way and gives no bytes, without a mark.
    if (docEncoding) {
        return text.toLatin1();
    }
    // Written in place: a payload holds thousands of characters, and one append per byte was
    // a fifth of the cost of updating an annotation.
    QByteArray bytes(2 + 2 * text.size(), Qt::Uninitialized);
    char* out = bytes.data();
    *out++ = '\xFE';
    *out++ = '\xFF';
    // Each UTF-16 unit goes out high byte first, and surrogate pairs as two units. A lone euro
    // sign gives four bytes: FE FF 20 AC. The buffer starts uninitialised, so the mark and this
    // loop must fill it exactly.
    for (QChar c : text) {
        *out++ = static_cast<char>(c.unicode() >> 8);
        *out++ = static_cast<char>(c.unicode() & 0xFF);
    }
    return bytes;
}

QString PdfValue::decodeText(QByteArrayView bytes) {
    auto decodeWith = [&](QStringConverter::Encoding encoding, qsizetype bom) {
        QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
        return QString(decoder(bytes.sliced(bom)));
    };
    if (bytes.startsWith("\xFE\xFF")) {
        return decodeWith(QStringConverter::Utf16BE, 2);
    }
    if (bytes.startsWith("\xFF\xFE")) {
        return decodeWith(QStringConverter::Utf16LE, 2);
    }
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        return decodeWith(QStringConverter::Utf8, 3);
    }
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // Plain char may be signed; without the cast, bytes from 0x80 up could turn negative and
        // miss the table ranges.
        text[i] = QChar(fromDocEncoding(static_cast<unsigned char>(bytes[i])));
    }
    return text;
}

} // namespace kestrin
