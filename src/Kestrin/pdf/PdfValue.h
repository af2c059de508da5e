#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace kestrin {

class PdfValue;
// Items of a PDF array, in order.
using PdfArray = std::vector<PdfValue>;
// Members of a PDF dictionary, keyed by name without the leading slash ("Rect", "QuadPoints").
using PdfDictionary = std::map<QByteArray, PdfValue>;

// One PDF object as a plain value: null, boolean, integer, real, name, string, array,
// dictionary, or a reference to an indirect object of the document it was read from or is
// written to. Values are immutable and cheap to copy.
//
// Strings are raw bytes. Text strings (/Contents, /T, /Subj, /NM ...) go through text() and
// toText(): reading decodes UTF-16BE and UTF-16LE with their byte-order marks, UTF-8 with its
// mark, and PDFDocEncoding otherwise; writing uses PDFDocEncoding when every character has the
// same code there as in Latin-1, and UTF-16BE with its mark otherwise.
//
// Reals are stored in the file with single precision (about seven significant digits), as
// MuPDF keeps them; a real that is not finite or beyond that range cannot be written.
class PdfValue {
public:
    enum class Kind { Null, Boolean, Integer, Real, Name, String, Array, Dictionary, Reference };

    PdfValue() = default;  // null

    static PdfValue boolean(bool value);
    static PdfValue integer(qint64 value);
    static PdfValue real(double value);
    // A leading slash is dropped: name("/Square") == name("Square").
    static PdfValue name(QByteArrayView name);
    static PdfValue string(const QByteArray& bytes);
    static PdfValue text(const QString& text);
    static PdfValue array(PdfArray items);
    static PdfValue dictionary(PdfDictionary members);
    // An array of reals, the usual form of /Rect, /C, /L, /QuadPoints, /Vertices.
    static PdfValue numbers(const std::vector<double>& numbers);
    // An indirect object of the same document; objects this layer creates have generation 0.
    static PdfValue reference(int objectNumber, int generation = 0);

    Kind kind() const;
    bool isNull() const { return kind() == Kind::Null; }

    std::optional<bool> toBool() const;
    // An integer, or a finite real within range truncated towards zero.
    std::optional<qint64> toInteger() const;
    // An integer or a real.
    std::optional<double> toNumber() const;
    // Name without the slash.
    std::optional<QByteArray> toName() const;
    // Raw bytes of a string.
    std::optional<QByteArray> toBytes() const;
    // A string decoded as a text string.
    std::optional<QString> toText() const;
    // nullptr when the value is not of that kind.
    const PdfArray* toArray() const;
    const PdfDictionary* toDictionary() const;
    // A dictionary member (key with or without the leading slash); nullptr when absent.
    const PdfValue* member(QByteArrayView key) const;
    // Every item of an array as a number; absent when the value is not an array of numbers only.
    std::optional<std::vector<double>> toNumbers() const;
    // Object number of a reference.
    std::optional<int> toReference() const;
    int referenceGeneration() const;

    // Deep equality; numbers compare by value, since a file may write the real 300.0 as 300.
    bool operator==(const PdfValue& other) const;

    // The text-string codec used by text() and toText().
    static QByteArray encodeText(const QString& text);
    static QString decodeText(QByteArrayView bytes);

private:
    friend struct PdfValueBytes;
    struct Name {
        QByteArray bytes;
        bool operator==(const Name&) const = default;
    };
    struct Reference {
        int number = 0;
        int generation = 0;
        bool operator==(const Reference&) const = default;
    };
    using Storage = std::variant<std::monostate, bool, qint64, double, Name, QByteArray,
                                 std::shared_ptr<const PdfArray>, std::shared_ptr<const PdfDictionary>,
                                 Reference>;
    explicit PdfValue(Storage storage) : m_storage(std::move(storage)) {}
    Storage m_storage;
};

// Name or string bytes without a copy, for code that must not own objects with destructors.
struct PdfValueBytes {
    static const QByteArray* of(const PdfValue& value);
};

// Removes one leading slash: keys and names are accepted as written ("/Subj") or bare ("Subj").
QByteArrayView pdfBareName(QByteArrayView name);

} // namespace kestrin
