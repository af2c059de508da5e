#pragma once

#include "pdf/PdfValue.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstddef>
#include <optional>
#include <vector>

namespace kestrin {

// Keys of one dictionary to set or remove, in order, for one write by the PDF layer
// (PdfAnnotation::edit, PdfPage::createAnnotation): a dictionary of a dozen keys written key by
// key costs a lock, a MuPDF try block and a look-up of the dictionary for each. A plain value,
// made on any thread.
class PdfKeyEdits {
  public:
    struct Edit {
        QByteArray key;                // without the leading slash
        std::optional<PdfValue> value; // absent: the key is removed
        // The key's number among the names MuPDF knows by heart, found when the edit is made
        // (off the writing thread and its lock); 0 for any other name.
        int knownName = 0;
    };

    // Keys with or without the leading slash.
    void set(QByteArrayView key, PdfValue value);
    void remove(QByteArrayView key);

    void reserve(std::size_t count) { m_edits.reserve(count); }
    bool isEmpty() const { return m_edits.empty(); }
    std::size_t size() const { return m_edits.size(); }
    const std::vector<Edit>& edits() const { return m_edits; }

  private:
    std::vector<Edit> m_edits;
};

} // namespace kestrin
