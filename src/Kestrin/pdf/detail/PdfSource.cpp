#include "pdf/detail/PdfSource.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrin::pdfdetail {

namespace {

struct FileStream {
    int fd = -1;
    int64_t size = 0;
    unsigned char buffer[16384];
};

int nextFromFile(fz_context* ctx, fz_stream* stm, size_t) {
    auto* state = static_cast<FileStream*>(stm->state);
    ssize_t n = -1;
    do {
        n = ::pread(state->fd, state->buffer, sizeof state->buffer, static_cast<off_t>(stm->pos));
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        fz_throw(ctx, FZ_ERROR_GENERIC, "cannot read the file");
    }
    stm->rp = state->buffer;
    stm->wp = state->buffer + n;
    stm->pos += n;
    if (n == 0) {
        return EOF;
    }
    return *stm->rp++;
}

// fz_seek has turned a seek from the current position into one from the start already.
void seekInFile(fz_context* ctx, fz_stream* stm, int64_t offset, int whence) {
    auto* state = static_cast<FileStream*>(stm->state);
    const int64_t target = whence == SEEK_END ? state->size + offset : offset;
    if (target < 0) {
        fz_throw(ctx, FZ_ERROR_GENERIC, "cannot seek before the start of the file");
    }
    // A seek within what the buffer holds reads nothing: MuPDF seeks back and forth over
    // objects that lie close together.
    const bool buffered = stm->wp >= state->buffer && stm->wp <= state->buffer + sizeof state->buffer;
    const int64_t start = stm->pos - (buffered ? stm->wp - state->buffer : 0);
    if (buffered && target >= start && target < stm->pos) {
        stm->rp = state->buffer + (target - start);
        return;
    }
    stm->pos = target;
    stm->rp = stm->wp = state->buffer;
}

void dropFileStream(fz_context* ctx, void* state) {
    fz_free(ctx, state);
}

} // namespace

PdfSource::~PdfSource() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

bool PdfSource::openFile(const QByteArray& encodedPath) {
    m_fd = ::open(encodedPath.constData(), O_RDONLY | O_CLOEXEC);
    return m_fd >= 0;
}

void PdfSource::setBuffer(fz_context* ctx, fz_buffer* buffer) {
    m_buffer = fz_keep_buffer(ctx, buffer);
}

fz_stream* PdfSource::open(fz_context* ctx) const {
    if (m_buffer) {
        return fz_open_buffer(ctx, m_buffer);
    }
    if (m_fd < 0) {
        fz_throw(ctx, FZ_ERROR_GENERIC, "no source to read");
    }
    struct stat info {};
    if (::fstat(m_fd, &info) != 0) {
        fz_throw(ctx, FZ_ERROR_GENERIC, "cannot read the file");
    }
    auto* state = static_cast<FileStream*>(fz_calloc(ctx, 1, sizeof(FileStream)));
    state->fd = m_fd;
    state->size = static_cast<int64_t>(info.st_size);
    fz_stream* stream = fz_new_stream(ctx, state, nextFromFile, dropFileStream);
    stream->rp = stream->wp = state->buffer;
    stream->seek = seekInFile;
    return stream;
}

void PdfSource::release(fz_context* ctx) {
    fz_drop_buffer(ctx, m_buffer);
    m_buffer = nullptr;
}

} // namespace kestrin::pdfdetail
