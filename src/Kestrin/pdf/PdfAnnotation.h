#pragma once

#include "pdf/PdfKeyEdits.h"
#include "pdf/PdfValue.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace kestrin {

namespace pdfdetail {
struct PdfObjectRef;
}

// One annotation dictionary of a page (a handle; copies refer to the same annotation).
//
// Its keys are read and written raw, in user space: MuPDF's own annotation setters work in its
// rotated, y-down page space and re-create the appearance, so they are never used here.
class PdfAnnotation {
public:
    // The annotation's identity: the object number of its dictionary, stable for the life of
    // the document and through saves. 0 for an annotation written directly into /Annots.
    int objectNumber() const { return m_number; }

    // /Subtype without the slash; empty when missing or not a name.
    QByteArray subtype() const;
    // The value of a key (with or without the leading slash); absent when missing or null.
    std::optional<PdfValue> value(QByteArrayView key) const;
    // Whether value() answers one for the key, without reading it: a direct dictionary is not
    // walked, so an /AP naming a stream does not parse that stream's dictionary from the file.
    bool has(QByteArrayView key) const;
    // value() of each of `keys` (bare names sorted as strcmp sorts them), in their order, read in
    // one pass over the dictionary under one lock: reading a whole record key by key costs a
    // look-up and a lock for each key, missing ones included, and an import reads thousands.
    std::vector<std::optional<PdfValue>> values(const std::vector<const char*>& keys) const;
    // Whether a reader can draw the annotation from its own appearance: a /Rect with area and
    // a normal appearance (/AP /N, or its state named by /AS) that is a stream with a /BBox.
    // Reads the stream's dictionary, never its bytes.
    bool hasDrawableAppearance() const;
    // Every key of the dictionary, without slashes.
    QList<QByteArray> keys() const;
    bool setValue(QByteArrayView key, const PdfValue& value, QString* reason = nullptr);
    // True also when the key was not there.
    bool removeValue(QByteArrayView key, QString* reason = nullptr);
    // Sets and removes keys in order under one lock, as setValue() and removeValue() would one
    // by one: an edit that cannot be written is left out and the rest are still written. False
    // when any was left out; the reason is the first one's.
    bool edit(const PdfKeyEdits& edits, QString* reason = nullptr);

    // Same dictionary of the same document.
    bool operator==(const PdfAnnotation& other) const;

private:
    PdfAnnotation(std::shared_ptr<pdfdetail::PdfObjectRef> object, int number)
        : m_object(std::move(object)), m_number(number) {}
    std::shared_ptr<pdfdetail::PdfObjectRef> m_object;
    int m_number = 0;

    friend class PdfPage;
};

} // namespace kestrin
