#include "pdf/detail/PdfCompactWriter.h"

#include "pdf/detail/RunningChecksum.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace kestrin::pdfdetail {

namespace {

// Objects per object stream: enough that deflate finds the repeats between similar
// annotations, few enough that one edit rewrites a small stream.
constexpr int kObjectsPerStream = 160;
constexpr std::size_t kBytesPerStream = 4 * 1024 * 1024;
constexpr std::size_t kOutputBuffer = 1024 * 1024;
constexpr std::size_t kWritebackStretch = 8 * 1024 * 1024;
// The most an object stream's list of numbers may take for the stream to be copied.
constexpr int64_t kHeaderLimit = 1024 * 1024;

bool isWhite(unsigned char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

bool isDelimiter(unsigned char c) {
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' ||
           c == '/' || c == '%';
}

bool isRegular(unsigned char c) {
    return !isWhite(c) && !isDelimiter(c);
}

const char kHex[] = "0123456789ABCDEF";

void appendNumber(std::string& out, int64_t n) {
    char buf[24];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n);
    out.append(buf, std::size_t(end - buf));
}

// Buffered writes to the file, with the offset reached; the first failure sticks.
class Output {
public:
    explicit Output(int fd)
        : m_fd(fd) {
        m_buffer.reserve(kOutputBuffer);
    }

    void write(std::string_view data) {
        if (m_buffer.size() + data.size() > kOutputBuffer) {
            flush();
            if (data.size() >= kOutputBuffer) {
                writeAll(data.data(), data.size());
                m_offset += int64_t(data.size());
                return;
            }
        }
        m_buffer.append(data);
        m_offset += int64_t(data.size());
    }

    void flush() {
        writeAll(m_buffer.data(), m_buffer.size());
        m_buffer.clear();
    }

    int64_t offset() const { return m_offset; }
    uint64_t checksum() const { return m_checksum.value(); }
    int error() const { return m_error; }

private:
    void writeAll(const char* p, std::size_t n) {
        m_checksum.add(p, n);
        m_unsynced += n;
        while (n > 0 && m_error == 0) {
            const ssize_t written = ::write(m_fd, p, n);
            if (written < 0) {
                if (errno != EINTR) {
                    m_error = errno;
                }
                continue;
            }
            p += written;
            n -= std::size_t(written);
        }
        // The disk starts on what the file holds every few megabytes, so that the fsync that
        // ends a save waits for the last stretch only (a third less on a set's 62 MB).
        if (m_unsynced >= kWritebackStretch && m_error == 0) {
            ::sync_file_range(m_fd, 0, 0, SYNC_FILE_RANGE_WRITE);
            m_unsynced = 0;
        }
    }

    int m_fd;
    int m_error = 0;
    int64_t m_offset = 0;
    std::size_t m_unsynced = 0;
    RunningChecksum m_checksum;
    std::string m_buffer;
};

// Serialises direct values into text, iteratively. Tokens are separated only where the
// next one would otherwise run into the last.
class Serialiser {
public:
    Serialiser(fz_context* ctx, std::string& out)
        : m_ctx(ctx)
        , m_out(out) {}

    // Writes obj; for a stream's dictionary, `length` (>= 0) replaces its /Length.
    void value(pdf_obj* obj, int64_t length = -1) {
        m_stack.clear();
        open(obj);
        if (length >= 0 && !m_stack.empty() && m_stack.back().dict) {
            m_out.append("/Length");
            integer(length);
            m_stack.back().skipLength = true;
        }
        while (!m_stack.empty()) {
            Frame& frame = m_stack.back();
            if (frame.next >= frame.count) {
                m_out.append(frame.dict ? ">>" : "]");
                m_stack.pop_back();
                continue;
            }
            const int i = frame.next++;
            if (frame.dict) {
                pdf_obj* key = pdf_dict_get_key(m_ctx, frame.container, i);
                if (frame.skipLength && pdf_name_eq(m_ctx, key, PDF_NAME(Length))) {
                    continue;
                }
                pdf_obj* val = pdf_dict_get_val(m_ctx, frame.container, i);
                name(key);
                open(val);  // may grow the stack: frame is not used after this
            } else {
                open(pdf_array_get(m_ctx, frame.container, i));
            }
        }
    }

    void integer(int64_t n) {
        separate();
        appendNumber(m_out, n);
    }

    void name(pdf_obj* obj) {
        const unsigned char* s = reinterpret_cast<const unsigned char*>(pdf_to_name(m_ctx, obj));
        m_out.push_back('/');
        if (*s == '\0') {
            m_out.push_back(' ');  // `/` alone would take in whatever follows
            return;
        }
        for (; *s; ++s) {
            const unsigned char c = *s;
            if (c < 0x21 || c > 0x7E || c == '#' || isDelimiter(c)) {
                m_out.push_back('#');
                m_out.push_back(kHex[c >> 4]);
                m_out.push_back(kHex[c & 15]);
            } else {
                m_out.push_back(char(c));
            }
        }
    }

    // Always literal: with at most one escape a byte it is never longer than hex. Readers turn
    // a raw CR or CRLF in a literal into LF, so CR is always escaped; every other byte, NUL
    // included, stands for itself.
    void string(const char* data, std::size_t n) {
        const bool plain = std::none_of(data, data + n, [](char c) { return c == '(' || c == ')' || c == '\\' || c == '\r'; });
        m_out.push_back('(');
        if (plain) {
            m_out.append(data, n);
        } else {
            for (std::size_t i = 0; i < n; ++i) {
                const char c = data[i];
                if (c == '\r') {
                    m_out.append("\\r");
                    continue;
                }
                if (c == '(' || c == ')' || c == '\\') {
                    m_out.push_back('\\');
                }
                m_out.push_back(c);
            }
        }
        m_out.push_back(')');
    }

private:
    struct Frame {
        pdf_obj* container;
        int next;
        int count;
        bool dict;
        bool skipLength;
    };

    void separate() {
        if (!m_out.empty() && isRegular(static_cast<unsigned char>(m_out.back()))) {
            m_out.push_back(' ');
        }
    }

    void token(std::string_view text) {
        separate();
        m_out.append(text);
    }

    // Writes a scalar whole, or opens a container for the loop to fill.
    void open(pdf_obj* obj) {
        if (pdf_is_indirect(m_ctx, obj)) {
            separate();
            appendNumber(m_out, pdf_to_num(m_ctx, obj));
            m_out.push_back(' ');
            appendNumber(m_out, pdf_to_gen(m_ctx, obj));
            m_out.append(" R");
        } else if (pdf_is_dict(m_ctx, obj)) {
            m_out.append("<<");
            m_stack.push_back({obj, 0, pdf_dict_len(m_ctx, obj), true, false});
        } else if (pdf_is_array(m_ctx, obj)) {
            m_out.push_back('[');
            m_stack.push_back({obj, 0, pdf_array_len(m_ctx, obj), false, false});
        } else if (pdf_is_name(m_ctx, obj)) {
            name(obj);
        } else if (pdf_is_string(m_ctx, obj)) {
            string(pdf_to_str_buf(m_ctx, obj), pdf_to_str_len(m_ctx, obj));
        } else if (pdf_is_int(m_ctx, obj)) {
            integer(pdf_to_int64(m_ctx, obj));
        } else if (pdf_is_real(m_ctx, obj)) {
            real(obj);
        } else if (pdf_is_bool(m_ctx, obj)) {
            token(pdf_to_bool(m_ctx, obj) ? "true" : "false");
        } else {
            token("null");
        }
    }

    // As MuPDF prints reals, so a value reads back as the same single-precision number.
    void real(pdf_obj* obj) {
        char buf[64];
        std::size_t len = 0;
        char* text = pdf_sprint_obj(m_ctx, buf, sizeof buf, &len, obj, 1, 0);
        token(std::string_view(text, len));
        if (text != buf) {
            fz_free(m_ctx, text);
        }
    }

    fz_context* m_ctx;
    std::string& m_out;
    std::vector<Frame> m_stack;
};

// Adds the object numbers that obj refers to directly or through the direct containers it
// holds; a stream dictionary's /Length is left out, as its length is written in place.
void collectReferences(fz_context* ctx, pdf_obj* obj, bool streamDictionary, std::vector<pdf_obj*>& stack,
                       std::vector<char>& reached, std::vector<int>& pending) {
    auto note = [&](pdf_obj* child) {
        if (pdf_is_indirect(ctx, child)) {
            const int num = pdf_to_num(ctx, child);
            if (num > 0 && num < int(reached.size()) && !reached[std::size_t(num)]) {
                reached[std::size_t(num)] = 1;
                pending.push_back(num);
            }
        } else if (pdf_is_dict(ctx, child) || pdf_is_array(ctx, child)) {
            stack.push_back(child);
        }
    };
    stack.clear();
    note(obj);
    bool top = true;
    while (!stack.empty()) {
        pdf_obj* container = stack.back();
        stack.pop_back();
        if (pdf_is_dict(ctx, container)) {
            const int count = pdf_dict_len(ctx, container);
            for (int i = 0; i < count; ++i) {
                if (top && streamDictionary && pdf_name_eq(ctx, pdf_dict_get_key(ctx, container, i), PDF_NAME(Length))) {
                    continue;
                }
                note(pdf_dict_get_val(ctx, container, i));
            }
        } else {
            const int count = pdf_array_len(ctx, container);
            for (int i = 0; i < count; ++i) {
                note(pdf_array_get(ctx, container, i));
            }
        }
        top = false;
    }
}

// Reads the n pairs of object number and offset that open an object stream into `numbers`;
// false unless the list is exactly that.
bool listedNumbers(std::string_view header, int n, std::vector<int>& numbers) {
    numbers.clear();
    std::size_t at = 0;
    auto next = [&](int64_t& value) {
        while (at < header.size() && isWhite(static_cast<unsigned char>(header[at]))) {
            ++at;
        }
        const auto [end, ec] = std::from_chars(header.data() + at, header.data() + header.size(), value);
        if (ec != std::errc() || end == header.data() + at) {
            return false;
        }
        at = std::size_t(end - header.data());
        return at == header.size() || isWhite(static_cast<unsigned char>(header[at]));
    };
    for (int i = 0; i < n; ++i) {
        int64_t num = 0;
        int64_t offset = 0;
        if (!next(num) || !next(offset) || num <= 0 || num > INT32_MAX || offset < 0) {
            return false;
        }
        numbers.push_back(int(num));
    }
    return true;
}

int byteWidth(int64_t value) {
    int width = 1;
    while (width < 8 && (value >> (8 * width)) != 0) {
        ++width;
    }
    return width;
}

void putBytes(std::string& out, int64_t value, int width) {
    for (int i = width - 1; i >= 0; --i) {
        out.push_back(char((value >> (8 * i)) & 0xFF));
    }
}

// The fastest level: on a set's object streams the default level took four times as long
// for 15 % fewer bytes, and deflating was most of the write.
bool deflate(const std::string& in, std::string& out) {
    uLongf size = compressBound(uLong(in.size()));
    out.resize(size);
    const int rc = compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(in.data()),
                             uLong(in.size()), Z_BEST_SPEED);
    out.resize(rc == Z_OK ? size : 0);
    return rc == Z_OK;
}

struct Entry {
    char type = 0;  // 0 free, 1 at an offset, 2 in an object stream
    int64_t field2 = 0;
    int field3 = 0;
};

// The whole write; every MuPDF call sits in a guarded block whose locals live here.
class Writer {
public:
    Writer(fz_context* ctx, pdf_document* doc, int fd)
        : m_ctx(ctx)
        , m_doc(doc)
        , m_out(fd) {}

    WrittenBytes written() const { return {m_out.offset(), m_out.checksum()}; }

    bool run(QString* reason) {
        int count = 0;
        pdf_obj* trailer = nullptr;
        int version = 0;
        if (!guarded(
                m_ctx,
                [&] {
                    count = pdf_xref_len(m_ctx, m_doc);
                    trailer = pdf_trailer(m_ctx, m_doc);
                    version = pdf_version(m_ctx, m_doc);
                },
                reason)) {
            return false;
        }
        m_entries.assign(std::size_t(count), Entry{});
        reach(trailer, count);
        findCopiedStreams(count);
        // Numbers nothing reaches are free for the object and cross-reference streams.
        for (int num = count - 1; num >= 1; --num) {
            if (!m_reached[std::size_t(num)] && !m_streamCopied[std::size_t(num)]) {
                m_spareNumbers.push_back(num);
            }
        }

        version = std::max(version, 15);
        m_text = "%PDF-";
        appendNumber(m_text, version / 10);
        m_text.push_back('.');
        appendNumber(m_text, version % 10);
        m_text.append("\n%\xE2\xE3\xCF\xD3\n");
        m_out.write(m_text);

        for (int num = 1; num < count && m_out.error() == 0 && !m_packFailed; ++num) {
            if (!m_reached[std::size_t(num)]) {
                continue;
            }
            if (m_copiedStream[std::size_t(num)]) {
                copyMember(num);
            } else {
                writeObject(num);
            }
        }
        flushObjectStream();
        if (m_out.error() == 0 && !m_packFailed) {
            writeCrossReference(trailer);
        }
        m_out.flush();
        if (m_packFailed) {
            setReason(reason, QStringLiteral("cannot compress the objects"));
            return false;
        }
        if (m_out.error() != 0) {
            setReason(reason, QStringLiteral("cannot write the file: ") +
                                  QString::fromLocal8Bit(std::strerror(m_out.error())));
            return false;
        }
        return true;
    }

private:
    void reach(pdf_obj* trailer, int count) {
        m_reached.assign(std::size_t(count), 0);
        std::vector<pdf_obj*> stack;
        std::vector<int> pending;
        guarded(m_ctx, [&] {
            collectReferences(m_ctx, pdf_dict_get(m_ctx, trailer, PDF_NAME(Root)), false, stack, m_reached, pending);
            collectReferences(m_ctx, pdf_dict_get(m_ctx, trailer, PDF_NAME(Info)), false, stack, m_reached, pending);
        });
        while (!pending.empty()) {
            const int num = pending.back();
            pending.pop_back();
            pdf_obj* obj = nullptr;
            // An object that cannot be read is left out, as MuPDF's writer left it out.
            guarded(m_ctx, [&] {
                obj = pdf_load_object(m_ctx, m_doc, num);
                collectReferences(m_ctx, obj, pdf_obj_num_is_stream(m_ctx, m_doc, num), stack, m_reached, pending);
            });
            pdf_drop_obj(m_ctx, obj);
        }
    }

    // Whether MuPDF tells which objects changed since the document was opened: it keeps them
    // in the one incremental section its first change opened.
    bool changesAreKnown() const {
        return m_doc->num_incremental_sections == 1 && m_doc->xref_base == 0;
    }

    // Whether objects unchanged since opening may be copied from the opened file: not from one
    // MuPDF repaired, whose objects may differ from their text.
    bool sourcesCanBeCopied() {
        bool repaired = true;
        const bool read = guarded(m_ctx, [&] {
            repaired = pdf_was_repaired(m_ctx, m_doc);
            if (m_doc->file) {
                fz_seek(m_ctx, m_doc->file, 0, SEEK_END);
                m_sourceSize = fz_tell(m_ctx, m_doc->file);
            }
        });
        return read && changesAreKnown() && !repaired && m_doc->file;
    }

    // The object streams of the opened file that go into this one as they are, deflated bytes
    // and all: those whose every object is kept and unchanged since opening, listed in the
    // stream under the index the cross-reference gives it, and that nothing refers to. Packing
    // and deflating their objects again was most of a save of a large set after one edit.
    void findCopiedStreams(int count) {
        m_copiedStream.assign(std::size_t(count), 0);
        m_streamCopied.assign(std::size_t(count), 0);
        m_copySources = sourcesCanBeCopied();
        if (!m_copySources) {
            return;
        }
        std::vector<char> tried(std::size_t(count), 0);
        std::vector<int> listed;
        std::string header;
        for (int num = 1; num < count; ++num) {
            if (!m_reached[std::size_t(num)]) {
                continue;
            }
            int64_t holder = 0;
            guarded(m_ctx, [&] {
                const pdf_xref_entry* entry = pdf_get_xref_entry(m_ctx, m_doc, num);
                holder = entry && entry->type == 'o' ? entry->ofs : 0;
            });
            if (holder <= 0 || holder >= count || tried[std::size_t(holder)]) {
                continue;
            }
            tried[std::size_t(holder)] = 1;
            const int stream = int(holder);
            if (copyable(stream, header, listed)) {
                for (const int member : listed) {
                    m_copiedStream[std::size_t(member)] = stream;
                }
                m_streamCopied[std::size_t(stream)] = 1;
            }
        }
    }

    // Whether object stream `stream` can be copied; `listed` gets the numbers it holds.
    bool copyable(int stream, std::string& header, std::vector<int>& listed) {
        if (m_reached[std::size_t(stream)]) {
            return false;
        }
        int n = 0;
        int64_t first = -1;
        bool plain = false;
        header.clear();
        guarded(m_ctx, [&] {
            const pdf_xref_entry* entry = pdf_get_xref_entry(m_ctx, m_doc, stream);
            if (!entry || entry->type != 'n' || entry->stm_buf || pdf_xref_is_incremental(m_ctx, m_doc, stream)) {
                return;
            }
            pdf_obj* dict = pdf_load_object(m_ctx, m_doc, stream);
            plain = streamDictionaryIsPlain(dict, n, first);
            pdf_drop_obj(m_ctx, dict);
            if (!plain) {
                return;
            }
            // The list of numbers and offsets before the first object.
            header.resize(std::size_t(first));
            fz_stream* data = pdf_open_stream_number(m_ctx, m_doc, stream);
            fz_try(m_ctx) {
                header.resize(fz_read(m_ctx, data, reinterpret_cast<unsigned char*>(header.data()), header.size()));
            }
            fz_always(m_ctx) {
                fz_drop_stream(m_ctx, data);
            }
            fz_catch(m_ctx) {
                fz_rethrow(m_ctx);
            }
        });
        if (!plain || !listedNumbers(header, n, listed)) {
            return false;
        }
        bool members = true;
        const bool read = guarded(m_ctx, [&] {
            for (int i = 0; i < n && members; ++i) {
                const int num = listed[std::size_t(i)];
                if (num <= 0 || num >= int(m_reached.size())) {
                    members = false;
                    break;
                }
                const pdf_xref_entry* entry = pdf_get_xref_entry(m_ctx, m_doc, num);
                members = m_reached[std::size_t(num)] && !m_copiedStream[std::size_t(num)] && entry && entry->type == 'o' &&
                          entry->ofs == stream && entry->gen == i && !pdf_xref_is_incremental(m_ctx, m_doc, num);
            }
        });
        return read && members;
    }

    // Whether an object stream's dictionary holds only what this writer writes for one: its
    // /Type, /N, /First, a /Length and /FlateDecode, all direct but the /Length.
    bool streamDictionaryIsPlain(pdf_obj* dict, int& n, int64_t& first) {
        if (!pdf_is_dict(m_ctx, dict) || !pdf_name_eq(m_ctx, pdf_dict_get(m_ctx, dict, PDF_NAME(Type)), PDF_NAME(ObjStm))) {
            return false;
        }
        const int keys = pdf_dict_len(m_ctx, dict);
        for (int i = 0; i < keys; ++i) {
            pdf_obj* key = pdf_dict_get_key(m_ctx, dict, i);
            pdf_obj* val = pdf_dict_get_val(m_ctx, dict, i);
            if (pdf_name_eq(m_ctx, key, PDF_NAME(Length))) {
                continue;
            }
            if (pdf_is_indirect(m_ctx, val) ||
                !(pdf_name_eq(m_ctx, key, PDF_NAME(Type)) || pdf_name_eq(m_ctx, key, PDF_NAME(N)) ||
                  pdf_name_eq(m_ctx, key, PDF_NAME(First)) ||
                  (pdf_name_eq(m_ctx, key, PDF_NAME(Filter)) && pdf_name_eq(m_ctx, val, PDF_NAME(FlateDecode))))) {
                return false;
            }
        }
        pdf_obj* count = pdf_dict_get(m_ctx, dict, PDF_NAME(N));
        pdf_obj* start = pdf_dict_get(m_ctx, dict, PDF_NAME(First));
        n = pdf_to_int(m_ctx, count);
        first = pdf_to_int64(m_ctx, start);
        return pdf_is_int(m_ctx, count) && pdf_is_int(m_ctx, start) && pdf_name_eq(m_ctx, pdf_dict_get(m_ctx, dict, PDF_NAME(Filter)), PDF_NAME(FlateDecode)) &&
               n > 0 && first > 0 && first <= kHeaderLimit;
    }

    // Places object num in the copy of its object stream, written with the first of them met.
    void copyMember(int num) {
        const int stream = m_copiedStream[std::size_t(num)];
        if (m_streamCopied[std::size_t(stream)] == 1 && !copyStream(stream)) {
            // Unreadable now: its objects are packed again, and its number stays unused.
            for (int& holder : m_copiedStream) {
                if (holder == stream) {
                    holder = 0;
                }
            }
            writeObject(num);
            return;
        }
        int index = 0;
        guarded(m_ctx, [&] {
            const pdf_xref_entry* entry = pdf_get_xref_entry(m_ctx, m_doc, num);
            index = entry ? entry->gen : 0;
        });
        m_entries[std::size_t(num)] = {2, stream, index};
    }

    bool copyStream(int stream) {
        m_streamCopied[std::size_t(stream)] = 2;
        fz_buffer* raw = nullptr;
        int n = 0;
        int64_t first = 0;
        const bool read = guarded(m_ctx, [&] {
            pdf_obj* dict = pdf_load_object(m_ctx, m_doc, stream);
            n = pdf_dict_get_int(m_ctx, dict, PDF_NAME(N));
            first = pdf_to_int64(m_ctx, pdf_dict_get(m_ctx, dict, PDF_NAME(First)));
            pdf_drop_obj(m_ctx, dict);
            raw = pdf_load_raw_stream_number(m_ctx, m_doc, stream);
        });
        if (!read) {
            fz_drop_buffer(m_ctx, raw);
            return false;
        }
        std::string head;
        appendNumber(head, stream);
        head.append(" 0 obj\n<</Type/ObjStm/N ");
        appendNumber(head, n);
        head.append("/First ");
        appendNumber(head, first);
        head.append("/Filter/FlateDecode/Length ");
        appendNumber(head, int64_t(raw->len));
        head.append(">>\nstream\n");
        m_entries[std::size_t(stream)] = {1, m_out.offset(), 0};
        m_out.write(head);
        m_out.write(std::string_view(reinterpret_cast<const char*>(raw->data), raw->len));
        m_out.write("\nendstream\nendobj\n");
        fz_drop_buffer(m_ctx, raw);
        return true;
    }

    int newNumber() {
        if (!m_spareNumbers.empty()) {
            const int num = m_spareNumbers.back();
            m_spareNumbers.pop_back();
            return num;
        }
        m_entries.emplace_back();
        return int(m_entries.size()) - 1;
    }

    void writeObject(int num) {
        pdf_obj* obj = nullptr;
        fz_buffer* raw = nullptr;
        bool stream = false;
        int gen = 0;
        bool copied = false;
        m_text.clear();
        Serialiser out(m_ctx, m_text);
        const bool read = guarded(m_ctx, [&] {
            obj = pdf_load_object(m_ctx, m_doc, num);
            const pdf_xref_entry* entry = pdf_get_xref_entry(m_ctx, m_doc, num);
            gen = entry && entry->type != 'o' ? entry->gen : 0;
            stream = pdf_obj_num_is_stream(m_ctx, m_doc, num) && pdf_is_dict(m_ctx, obj);
            if (stream && (copied = sourceText(num, entry, obj))) {
                return;
            }
            m_text.clear();
            if (stream) {
                raw = pdf_load_raw_stream_number(m_ctx, m_doc, num);
                out.value(obj, int64_t(raw->len));
            } else if (!pdf_is_null(m_ctx, obj)) {
                out.value(obj);
            }
        });
        pdf_drop_obj(m_ctx, obj);
        if (read && copied) {
            m_entries[std::size_t(num)] = {1, m_out.offset(), gen};
            m_out.write(m_text);
            m_out.write("\nendstream\nendobj\n");
            return;
        }
        if (!read || (!stream && m_text.empty())) {
            fz_drop_buffer(m_ctx, raw);
            return;  // a free entry
        }
        if (!stream && gen == 0) {
            addToObjectStream(num);
            return;
        }
        std::string head;
        appendNumber(head, num);
        head.push_back(' ');
        appendNumber(head, gen);
        head.append(" obj\n");
        m_entries[std::size_t(num)] = {1, m_out.offset(), gen};
        m_out.write(head);
        m_out.write(m_text);
        if (stream) {
            m_out.write("\nstream\n");
            m_out.write(std::string_view(reinterpret_cast<const char*>(raw->data), raw->len));
            m_out.write("\nendstream");
        }
        m_out.write("\nendobj\n");
        fz_drop_buffer(m_ctx, raw);
    }

    // Reads into m_text stream object num as the opened file holds it, from "num gen obj" to
    // the end of its data, when it is unchanged since opening and its /Length is a number in
    // place: then those bytes are what writing it out would give, without turning its
    // dictionary into text again or reading its data through MuPDF's filters. Throws MuPDF
    // errors; false when the object must be written out.
    bool sourceText(int num, const pdf_xref_entry* entry, pdf_obj* dict) {
        if (!m_copySources || !entry || entry->type != 'n' || entry->stm_buf || entry->stm_ofs <= entry->ofs ||
            entry->stm_ofs - entry->ofs > kHeaderLimit || pdf_xref_is_incremental(m_ctx, m_doc, num)) {
            return false;
        }
        pdf_obj* length = pdf_dict_get(m_ctx, dict, PDF_NAME(Length));
        if (pdf_is_indirect(m_ctx, length) || !pdf_is_int(m_ctx, length) || pdf_to_int64(m_ctx, length) < 0) {
            return false;
        }
        // A /Length past the end of the file is read as far as the file goes, by MuPDF.
        const int64_t dataLength = pdf_to_int64(m_ctx, length);
        if (dataLength > m_sourceSize - entry->stm_ofs) {
            return false;
        }
        const std::size_t head = std::size_t(entry->stm_ofs - entry->ofs);
        m_text.resize(head + std::size_t(dataLength));
        fz_seek(m_ctx, m_doc->file, entry->ofs, SEEK_SET);
        if (fz_read(m_ctx, m_doc->file, reinterpret_cast<unsigned char*>(m_text.data()), m_text.size()) != m_text.size()) {
            return false;
        }
        // Exactly the header the written file's check looks for, and the data after `stream`.
        char expected[48];
        const int expectedLength = std::snprintf(expected, sizeof expected, "%d %d obj", num, int(entry->gen));
        const std::string_view text(m_text.data(), head);
        return expectedLength > 0 && text.starts_with(std::string_view(expected, std::size_t(expectedLength))) &&
               text.size() > std::size_t(expectedLength) &&
               !isRegular(static_cast<unsigned char>(text[std::size_t(expectedLength)])) &&
               (text.ends_with("stream\n") || text.ends_with("stream\r\n"));
    }

    void addToObjectStream(int num) {
        m_members.push_back({num, m_body.size()});
        m_body.append(m_text);
        m_body.push_back('\n');
        if (int(m_members.size()) >= kObjectsPerStream || m_body.size() >= kBytesPerStream) {
            flushObjectStream();
        }
    }

    void flushObjectStream() {
        if (m_members.empty()) {
            return;
        }
        const int streamNumber = newNumber();
        std::string content;
        content.reserve(m_members.size() * 16 + m_body.size());
        for (std::size_t i = 0; i < m_members.size(); ++i) {
            if (i > 0) {
                content.push_back(' ');
            }
            appendNumber(content, m_members[i].num);
            content.push_back(' ');
            appendNumber(content, int64_t(m_members[i].offset));
            m_entries[std::size_t(m_members[i].num)] = {2, streamNumber, int(i)};
        }
        content.push_back('\n');
        const std::size_t first = content.size();
        content.append(m_body);
        if (!deflate(content, m_packed)) {
            m_packFailed = true;
            return;
        }
        std::string head;
        appendNumber(head, streamNumber);
        head.append(" 0 obj\n<</Type/ObjStm/N ");
        appendNumber(head, int64_t(m_members.size()));
        head.append("/First ");
        appendNumber(head, int64_t(first));
        head.append("/Filter/FlateDecode/Length ");
        appendNumber(head, int64_t(m_packed.size()));
        head.append(">>\nstream\n");
        m_entries[std::size_t(streamNumber)] = {1, m_out.offset(), 0};
        m_out.write(head);
        m_out.write(m_packed);
        m_out.write("\nendstream\nendobj\n");
        m_members.clear();
        m_body.clear();
    }

    // The trailer's /ID, or a new one kept in the trailer so later saves write the same.
    pdf_obj* identifier(pdf_obj* trailer) {
        pdf_obj* id = pdf_dict_get(m_ctx, trailer, PDF_NAME(ID));
        if (pdf_is_array(m_ctx, id) && pdf_array_len(m_ctx, id) == 2 && pdf_is_string(m_ctx, pdf_array_get(m_ctx, id, 0)) &&
            pdf_is_string(m_ctx, pdf_array_get(m_ctx, id, 1))) {
            return id;
        }
        fz_md5 md5;
        unsigned char digest[16];
        const std::time_t now = std::time(nullptr);
        const int64_t size = m_out.offset();
        fz_md5_init(&md5);
        fz_md5_update(&md5, reinterpret_cast<const unsigned char*>(&now), sizeof now);
        fz_md5_update(&md5, reinterpret_cast<const unsigned char*>(&size), sizeof size);
        fz_md5_update(&md5, reinterpret_cast<const unsigned char*>(&m_doc), sizeof m_doc);
        fz_md5_final(&md5, digest);
        id = pdf_dict_put_array(m_ctx, trailer, PDF_NAME(ID), 2);
        pdf_array_push_string(m_ctx, id, reinterpret_cast<const char*>(digest), sizeof digest);
        pdf_array_push_string(m_ctx, id, reinterpret_cast<const char*>(digest), sizeof digest);
        return id;
    }

    void writeCrossReference(pdf_obj* trailer) {
        const int xrefNumber = newNumber();
        const int64_t at = m_out.offset();
        m_entries[std::size_t(xrefNumber)] = {1, at, 0};
        m_entries[0] = {0, 0, 0xFFFF};

        int64_t largest = 0;
        for (const Entry& e : m_entries) {
            largest = std::max(largest, e.field2);
        }
        const int width2 = byteWidth(largest);
        std::string table;
        table.reserve(m_entries.size() * std::size_t(3 + width2));
        for (const Entry& e : m_entries) {
            table.push_back(e.type);
            putBytes(table, e.field2, width2);
            putBytes(table, e.field3, 2);
        }
        if (!deflate(table, m_packed)) {
            m_packFailed = true;
            return;
        }

        m_text.clear();
        Serialiser out(m_ctx, m_text);
        appendNumber(m_text, xrefNumber);
        m_text.append(" 0 obj\n<</Type/XRef/Size ");
        appendNumber(m_text, int64_t(m_entries.size()));
        m_text.append("/Index[0 ");
        appendNumber(m_text, int64_t(m_entries.size()));
        m_text.append("]/W[1 ");
        appendNumber(m_text, width2);
        m_text.append(" 2]/Filter/FlateDecode/Length ");
        appendNumber(m_text, int64_t(m_packed.size()));
        guarded(m_ctx, [&] {
            pdf_obj* root = pdf_dict_get(m_ctx, trailer, PDF_NAME(Root));
            pdf_obj* info = pdf_dict_get(m_ctx, trailer, PDF_NAME(Info));
            m_text.append("/Root");
            out.value(root);
            if (info) {
                m_text.append("/Info");
                out.value(info);
            }
            m_text.append("/ID");
            out.value(identifier(trailer));
        });
        m_text.append(">>\nstream\n");
        m_out.write(m_text);
        m_out.write(m_packed);
        std::string tail = "\nendstream\nendobj\nstartxref\n";
        appendNumber(tail, at);
        tail.append("\n%%EOF\n");
        m_out.write(tail);
    }

    struct Member {
        int num;
        std::size_t offset;
    };

    fz_context* m_ctx;
    pdf_document* m_doc;
    Output m_out;
    std::vector<Entry> m_entries;
    std::vector<char> m_reached;
    std::vector<int> m_spareNumbers;  // lowest last
    std::vector<int> m_copiedStream;   // by number: the object stream copied with it, or 0
    std::vector<char> m_streamCopied;  // by number: 1 an object stream to copy, 2 copied
    std::vector<Member> m_members;
    std::string m_body;
    std::string m_text;
    std::string m_packed;
    bool m_packFailed = false;
    bool m_copySources = false;
    int64_t m_sourceSize = 0;
};

} // namespace

bool PdfCompactWriter::canWrite(fz_context* ctx, pdf_document* doc) {
    bool plain = false;
    guarded(ctx, [&] {
        plain = doc->crypt == nullptr && pdf_is_dict(ctx, pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root)));
    });
    return plain;
}

bool PdfCompactWriter::write(fz_context* ctx, pdf_document* doc, int fd, QString* reason, WrittenBytes* bytes) {
    Writer writer(ctx, doc, fd);
    const bool ok = writer.run(reason);
    if (bytes) {
        *bytes = writer.written();
    }
    return ok;
}

} // namespace kestrin::pdfdetail
