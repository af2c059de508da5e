/*
 * Gives MuPDF a document's bytes as a stream, from memory or from a file descriptor through a
 * small buffer, and copies files into unnamed temporary ones. For a file, the refill and seek
 * callbacks share the buffer and the stream's position. Each refill looks at the stop flag, if one
 * was attached after opening. Copying lets the kernel do the work first and falls back to a buffer
 * of its own.
 */
#include "pdf/detail/PdfSource.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace kestrin::pdfdetail {

namespace {

// Allocated zeroed by fz_calloc, so these initialisers do not run: open sets fd and size, and stop
// starts out null.
struct FileStream {
    int fd = -1;
    int64_t size = 0;
    const std::atomic<bool>* stop = nullptr;
    unsigned char buffer[16384];
};

// Refills the buffer and returns its first byte. Afterwards stm->pos is the file offset just past
// the buffered bytes, which seekInFile relies on.
int nextFromFile(fz_context* ctx, fz_stream* stm, size_t) {
    auto* state = static_cast<FileStream*>(stm->state);
    if (state->stop && state->stop->load(std::memory_order_relaxed)) {
        fz_throw(ctx, FZ_ERROR_GENERIC, "reading given up");
    }
    ssize_t n = -1;
    do {
        // Reads at an explicit offset, so streams sharing the descriptor do not move each other's
        // position.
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
    // The file offset of the buffer's first byte. With pos 20000 and 16384 bytes buffered it is
    // 3616, so a seek to 5000 only sets rp to buffer + 1384.
    const int64_t start = stm->pos - (buffered ? stm->wp - state->buffer : 0);
    if (buffered && target >= start && target < stm->pos) {
        stm->rp = state->buffer + (target - start);
        return;
    }
    // An empty buffer makes the next read refill from target; a target past the end then reads as
    // end of file.
    stm->pos = target;
    stm->rp = stm->wp = state->buffer;
}

// Frees the state alone; the descriptor stays with the PdfSource.
void dropFileStream(fz_context* ctx, void* state) {
    fz_free(ctx, state);
}

// Copies the rest of `from` into `to` through a buffer: for file systems the kernel cannot
// copy between.
bool copyThroughBuffer(int from, int to, off_t at, const std::atomic<bool>* stop) {
    constexpr size_t chunk = 1 << 20;
    const std::unique_ptr<char[]> buffer(new char[chunk]);
    for (;;) {
        if (stop && stop->load()) {
            return false;
        }
        const ssize_t n = ::pread(from, buffer.get(), chunk, at);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return n == 0;
        }
        // A write may take fewer bytes than asked, so it goes on from where it stopped; an
        // interrupted one counts as 0 bytes.
        for (ssize_t written = 0; written < n;) {
            const ssize_t w = ::pwrite(to, buffer.get() + written, static_cast<size_t>(n - written), at + written);
            if (w < 0 && errno != EINTR) {
                return false;
            }
            written += w < 0 ? 0 : w;
        }
        at += n;
    }
}

// Both offsets start at 0 and advance together, so `in` is also where the fallback goes on in both
// files.
bool copyFile(int from, int to, const std::atomic<bool>* stop) {
    off_t in = 0;
    off_t out = 0;
    for (;;) {
        if (stop && stop->load()) {
            return false;
        }
        // Stretches that take a moment even where the kernel copies every byte.
        const ssize_t n = ::copy_file_range(from, &in, to, &out, 1 << 24, 0);
        if (n > 0) {
            continue;
        }
        if (n == 0) {
            return true;
        }
        if (errno == EINTR) {
            continue;
        }
        // Another file system, or one that cannot: copy what is left by hand.
        return (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) &&
               copyThroughBuffer(from, to, in, stop);
    }
}

} // namespace

// Streams from open read through this descriptor or the bytes held here, so the source must
// outlive them.
PdfSource::~PdfSource() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

fz_stream* PdfSource::open(fz_context* ctx) const {
    if (m_fd < 0) {
        return fz_open_memory(ctx, reinterpret_cast<const unsigned char*>(m_bytes.constData()),
                              static_cast<size_t>(m_bytes.size()));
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

void PdfSource::stopReadingWhen(fz_stream* stream, const std::atomic<bool>* stop) {
    // Comparing the callback tells file streams from memory ones, whose state is no FileStream.
    // The flag must live as long as the stream may read.
    if (stream && stream->next == nextFromFile) {
        static_cast<FileStream*>(stream->state)->stop = stop;
    }
}

int privateCopyOf(int fd, const QByteArray& folder, const std::atomic<bool>* stop) {
    // O_TMPFILE gives the copy no name in the folder, so it is gone once its last descriptor
    // closes. The caller owns the one returned; failure or a stop gives -1.
    const int copy = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (copy < 0) {
        return -1;
    }
    if (!copyFile(fd, copy, stop)) {
        ::close(copy);
        return -1;
    }
    return copy;
}

} // namespace kestrin::pdfdetail
