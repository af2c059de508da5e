#include "pdf/detail/PdfWrittenFileCheck.h"

#include "pdf/detail/PdfPageTree.h"
#include "pdf/detail/RunningChecksum.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <unordered_set>
#include <vector>

namespace kestrin::pdfdetail {

namespace {

bool sameString(fz_context* ctx, pdf_obj* a, pdf_obj* b) {
    const size_t length = pdf_to_str_len(ctx, a);
    return length == pdf_to_str_len(ctx, b) && std::memcmp(pdf_to_str_buf(ctx, a), pdf_to_str_buf(ctx, b), length) == 0;
}

bool sameAnnotation(fz_context* ctx, pdf_obj* a, pdf_obj* b) {
    return pdf_name_eq(ctx, pdf_dict_get(ctx, a, PDF_NAME(Subtype)), pdf_dict_get(ctx, b, PDF_NAME(Subtype))) &&
           sameString(ctx, pdf_dict_gets(ctx, a, "NM"), pdf_dict_gets(ctx, b, "NM")) &&
           sameString(ctx, pdf_dict_get(ctx, a, PDF_NAME(Contents)), pdf_dict_get(ctx, b, PDF_NAME(Contents)));
}

// The written file, read back with plain reads.
class WrittenFile {
public:
    explicit WrittenFile(const QByteArray& path)
        : m_fd(::open(path.constData(), O_RDONLY | O_CLOEXEC)) {}
    ~WrittenFile() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    WrittenFile(const WrittenFile&) = delete;
    WrittenFile& operator=(const WrittenFile&) = delete;

    // Whether the file is exactly `bytes`: as long, with the same checksum.
    bool holds(const WrittenBytes& bytes) const {
        if (m_fd < 0) {
            return false;
        }
        std::string buffer(1024 * 1024, '\0');
        RunningChecksum checksum;
        int64_t size = 0;
        for (;;) {
            const ssize_t n = ::pread(m_fd, buffer.data(), buffer.size(), off_t(size));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                return n == 0 && size == bytes.size && checksum.value() == bytes.checksum;
            }
            checksum.add(buffer.data(), std::size_t(n));
            size += n;
        }
    }

    // Whether "num gen obj" starts at offset, as a reader looks for it there.
    bool objectAt(int64_t offset, int num, int gen) const {
        const std::string head = std::to_string(num) + " " + std::to_string(gen) + " obj";
        char found[64];
        ssize_t n = -1;
        do {
            n = ::pread(m_fd, found, head.size(), off_t(offset));
        } while (n < 0 && errno == EINTR);
        return offset >= 0 && n == ssize_t(head.size()) && std::memcmp(found, head.data(), head.size()) == 0;
    }

private:
    int m_fd;
};

// Whether an object of doc was changed or made since the document was opened; MuPDF keeps
// those in the incremental section it opens at the first change.
bool changedSinceOpening(fz_context* ctx, pdf_document* doc, pdf_obj* obj) {
    return pdf_is_indirect(ctx, obj) && pdf_xref_is_incremental(ctx, doc, pdf_to_num(ctx, obj));
}

// Whether two pages list the same annotations. With doc (ourPage's document), an annotation
// unchanged since opening is compared by its number only: reading it back would load every
// object stream holding one, most of the check of a page of many markups, and what the save
// changed is what is looked at.
bool sameAnnotations(fz_context* ctx, pdf_document* doc, pdf_obj* ourPage, pdf_obj* theirPage) {
    pdf_obj* a = pdf_dict_get(ctx, ourPage, PDF_NAME(Annots));
    pdf_obj* b = pdf_dict_get(ctx, theirPage, PDF_NAME(Annots));
    const int count = pdf_array_len(ctx, a);
    if (count != pdf_array_len(ctx, b)) {
        return false;
    }
    for (int i = 0; i < count; ++i) {
        pdf_obj* ours = pdf_array_get(ctx, a, i);
        pdf_obj* theirs = pdf_array_get(ctx, b, i);
        if (doc && pdf_is_indirect(ctx, ours) && !changedSinceOpening(ctx, doc, ours)) {
            if (!pdf_is_indirect(ctx, theirs) || pdf_to_num(ctx, theirs) != pdf_to_num(ctx, ours) ||
                pdf_to_gen(ctx, theirs) != pdf_to_gen(ctx, ours)) {
                return false;
            }
        } else if (!sameAnnotation(ctx, ours, theirs)) {
            return false;
        }
    }
    return true;
}

// The first page whose annotations differ, or -1 when none does. Throws MuPDF errors.
int firstDifferentPage(fz_context* ctx, const std::vector<pdf_obj*>& ours, const std::vector<pdf_obj*>& theirs) {
    for (size_t page = 0; page < ours.size(); ++page) {
        if (!sameAnnotations(ctx, nullptr, ours[page], theirs[page])) {
            return int(page);
        }
    }
    return -1;
}

bool annotationsChangedSinceOpening(fz_context* ctx, pdf_document* doc, pdf_obj* page) {
    if (changedSinceOpening(ctx, doc, page)) {
        return true;
    }
    pdf_obj* annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
    if (changedSinceOpening(ctx, doc, annots)) {
        return true;
    }
    const int count = pdf_array_len(ctx, annots);
    for (int i = 0; i < count; ++i) {
        if (changedSinceOpening(ctx, doc, pdf_array_get(ctx, annots, i))) {
            return true;
        }
    }
    return false;
}

// The object numbers of the written file's pages, in order, as pageObjects lists them, reading
// only the inner nodes of our own page tree (`inner`): what our tree holds as a page is taken
// as a page there too, so the pages themselves need not be read; what is no dictionary in ours
// is passed over, as pageObjects passes over it. Empty when a node is direct.
std::vector<int> writtenPageNumbers(fz_context* ctx, pdf_document* doc, pdf_document* written,
                                    const std::unordered_set<int>& inner, std::size_t limit) {
    std::vector<int> pages;
    pdf_obj* root = pdf_dict_get(ctx, pdf_dict_get(ctx, pdf_trailer(ctx, written), PDF_NAME(Root)), PDF_NAME(Pages));
    std::unordered_set<int> visited;
    std::vector<pdf_obj*> pending{root};
    while (!pending.empty() && pages.size() < limit) {
        pdf_obj* node = pending.back();
        pending.pop_back();
        if (!pdf_is_indirect(ctx, node)) {
            return {};
        }
        const int number = pdf_to_num(ctx, node);
        if (!visited.insert(number).second) {
            continue;
        }
        if (!inner.contains(number)) {
            pdf_obj* ours = pdf_new_indirect(ctx, doc, number, 0);
            const bool page = pdf_is_dict(ctx, ours); // as pageObjects resolves it: no object is null
            pdf_drop_obj(ctx, ours);
            if (page) {
                pages.push_back(number);
            }
            continue;
        }
        pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
        const int count = pdf_array_len(ctx, kids);
        for (int i = count - 1; i >= 0; --i) {
            pending.push_back(pdf_array_get(ctx, kids, i));
        }
    }
    return pages;
}

// Every object the written file's cross-reference places at an offset starts there; those
// inside object streams are read with their streams only when a changed page needs them.
bool objectsWhereTheCrossReferenceSays(fz_context* ctx, pdf_document* written, const WrittenFile& file) {
    const int count = pdf_xref_len(ctx, written);
    for (int num = 1; num < count; ++num) {
        const pdf_xref_entry* entry = pdf_get_xref_entry(ctx, written, num);
        if (entry && entry->type == 'n' && !file.objectAt(entry->ofs, num, entry->gen)) {
            return false;
        }
    }
    return true;
}

} // namespace

bool writtenFileMatches(fz_context* ctx, pdf_document* doc, const QByteArray& path, QString* reason) {
    pdf_document* written = nullptr;
    bool locked = false;
    bool repaired = false;
    int pages = -1;
    int writtenPages = -1;
    int differentPage = -1;
    std::vector<pdf_obj*> ours;
    std::vector<pdf_obj*> theirs;
    QString error;
    const bool read = guarded(
        ctx,
        [&] {
            written = pdf_open_document(ctx, path.constData());
            if (pdf_needs_password(ctx, written) && !pdf_authenticate_password(ctx, written, "")) {
                locked = true;
                return;
            }
            pages = pdf_count_pages(ctx, doc);
            writtenPages = pdf_count_pages(ctx, written);
            repaired = pdf_was_repaired(ctx, written);
            if (repaired || pages != writtenPages) {
                return;
            }
            ours = pageObjects(ctx, doc, pages);
            theirs = pageObjects(ctx, written, pages);
            if (ours.size() == theirs.size()) {
                differentPage = firstDifferentPage(ctx, ours, theirs);
            }
        },
        &error);
    pdf_drop_document(ctx, written);
    if (!read) {
        setReason(reason, QStringLiteral("the written file cannot be read back: ") + error);
    } else if (locked) {
        setReason(reason, QStringLiteral("the written file does not open with its password"));
    } else if (repaired) {
        setReason(reason, QStringLiteral("the written file is damaged"));
    } else if (pages != writtenPages) {
        setReason(reason, QStringLiteral("the written file has %1 pages instead of %2").arg(writtenPages).arg(pages));
    } else if (ours.size() != theirs.size()) {
        setReason(reason, QStringLiteral("the written file's page tree differs"));
    } else if (differentPage >= 0) {
        setReason(reason, QStringLiteral("the markups of page %1 did not read back as written").arg(differentPage + 1));
    } else {
        return true;
    }
    return false;
}


bool writtenFileMatches(fz_context* ctx, pdf_document* doc, const QByteArray& path, const WrittenBytes& bytes,
                        QString* reason) {
    const WrittenFile file(path);
    if (!file.holds(bytes)) {
        setReason(reason, QStringLiteral("the written file does not hold what was written"));
        return false;
    }
    // Without a record of what changed since opening, every page is compared.
    if (doc->num_incremental_sections == 0 || doc->xref_base != 0) {
        return writtenFileMatches(ctx, doc, path, reason);
    }
    pdf_document* written = nullptr;
    bool repaired = false;
    bool directPages = false;
    int pages = -1;
    int writtenPages = -1;
    int differentPage = -1;
    std::vector<int> ourNumbers;
    std::vector<int> theirNumbers;
    QString error;
    const bool read = guarded(
        ctx,
        [&] {
            written = pdf_open_document(ctx, path.constData());
            pages = pdf_count_pages(ctx, doc);
            writtenPages = pdf_count_pages(ctx, written);
            repaired = pdf_was_repaired(ctx, written) || !objectsWhereTheCrossReferenceSays(ctx, written, file);
            if (repaired || pages != writtenPages) {
                return;
            }
            const std::vector<pdf_obj*> ours = pageObjects(ctx, doc, pages);
            std::unordered_set<int> inner;
            {
                // Our tree's inner nodes: what pageObjects passed through on the way.
                std::vector<pdf_obj*> pending{pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Pages")};
                while (!pending.empty()) {
                    pdf_obj* node = pending.back();
                    pending.pop_back();
                    if (!pdf_is_indirect(ctx, node)) {
                        directPages = true;
                        return;
                    }
                    pdf_obj* type = pdf_dict_get(ctx, node, PDF_NAME(Type));
                    pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
                    const bool isInner = pdf_name_eq(ctx, type, PDF_NAME(Pages)) || (!type && pdf_is_array(ctx, kids));
                    if (!isInner || !inner.insert(pdf_to_num(ctx, node)).second) {
                        continue;
                    }
                    const int count = pdf_array_len(ctx, kids);
                    for (int i = 0; i < count; ++i) {
                        pending.push_back(pdf_array_get(ctx, kids, i));
                    }
                }
            }
            for (pdf_obj* page : ours) {
                if (!pdf_is_indirect(ctx, page)) {
                    directPages = true;
                    return;
                }
                ourNumbers.push_back(pdf_to_num(ctx, page));
            }
            theirNumbers = writtenPageNumbers(ctx, doc, written, inner, ours.size());
            if (theirNumbers != ourNumbers) {
                return;
            }
            for (std::size_t page = 0; page < ours.size() && differentPage < 0; ++page) {
                if (annotationsChangedSinceOpening(ctx, doc, ours[page])) {
                    pdf_obj* theirs = pdf_load_object(ctx, written, ourNumbers[page]);
                    const bool same = sameAnnotations(ctx, doc, ours[page], theirs);
                    pdf_drop_obj(ctx, theirs);
                    if (!same) {
                        differentPage = int(page);
                    }
                }
            }
            if (pdf_was_repaired(ctx, written)) {
                repaired = true;
            }
        },
        &error);
    pdf_drop_document(ctx, written);
    if (read && directPages) {
        return writtenFileMatches(ctx, doc, path, reason);
    }
    if (!read) {
        setReason(reason, QStringLiteral("the written file cannot be read back: ") + error);
    } else if (repaired) {
        setReason(reason, QStringLiteral("the written file is damaged"));
    } else if (pages != writtenPages) {
        setReason(reason, QStringLiteral("the written file has %1 pages instead of %2").arg(writtenPages).arg(pages));
    } else if (theirNumbers != ourNumbers) {
        setReason(reason, QStringLiteral("the written file's page tree differs"));
    } else if (differentPage >= 0) {
        setReason(reason, QStringLiteral("the markups of page %1 did not read back as written").arg(differentPage + 1));
    } else {
        return true;
    }
    return false;
}

} // namespace kestrin::pdfdetail
