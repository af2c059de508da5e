#pragma once

#include "pdf/PdfDocument.h"
#include "pdf/PdfValue.h"

#include <QString>

#include <memory>
#include <optional>

namespace kestrin {

// Copies values, with every indirect object they reach, from one document into another, for
// example an appearance drawn into a PDF of its own with QPdfWriter. Objects copied once are
// reused by later grafts through the same map, so shared fonts and images are copied once.
class PdfGraftMap {
public:
    PdfGraftMap(const PdfDocument& target, const PdfDocument& source);
    ~PdfGraftMap();
    PdfGraftMap(const PdfGraftMap&) = delete;
    PdfGraftMap& operator=(const PdfGraftMap&) = delete;

    // The value as it stands in the target document (references renumbered). Absent when the
    // source and target are one document or a referenced object cannot be copied.
    std::optional<PdfValue> graft(const PdfValue& value, QString* reason = nullptr);

    // A new stream in the target with `dictionary` (already in the target's terms) around the
    // bytes of the source's stream `stream` as stored, still encoded: its /Filter and
    // /DecodeParms come along, so nothing is decoded and encoded again. Absent when `stream`
    // is no stream of the source.
    std::optional<PdfValue> copyStream(const PdfDictionary& dictionary, const PdfValue& stream,
                                       QString* reason = nullptr);

private:
    struct Data;
    std::unique_ptr<Data> m_data;
};

} // namespace kestrin
