#include "pdf/detail/PdfFileSaver.h"

#include "pdf/detail/PdfCompactWriter.h"
#include "pdf/detail/PdfSavePreflight.h"
#include "pdf/detail/PdfWrittenFileCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrin::pdfdetail {

namespace {

QString systemError(const QString& what) {
    return what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

// MuPDF writes through this; a failed write becomes a MuPDF error, so a full disk or a file
// size limit fails the save instead of leaving a short file.
void writeToFd(fz_context* ctx, void* state, const void* data, size_t n) {
    const int fd = *static_cast<int*>(state);
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        const ssize_t written = ::write(fd, p, n);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            fz_throw(ctx, FZ_ERROR_GENERIC, "cannot write the file: %s", std::strerror(errno));
        }
        p += written;
        n -= static_cast<size_t>(written);
    }
}

void seekFd(fz_context* ctx, void* state, int64_t offset, int whence) {
    if (::lseek(*static_cast<int*>(state), static_cast<off_t>(offset), whence) < 0) {
        fz_throw(ctx, FZ_ERROR_GENERIC, "cannot seek in the file: %s", std::strerror(errno));
    }
}

int64_t tellFd(fz_context* ctx, void* state) {
    const off_t at = ::lseek(*static_cast<int*>(state), 0, SEEK_CUR);
    if (at < 0) {
        fz_throw(ctx, FZ_ERROR_GENERIC, "cannot tell the file position: %s", std::strerror(errno));
    }
    return at;
}

// What new files get: 0666 less the process umask (read without changing it).
mode_t newFileMode() {
    mode_t mask = 022;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint parsed = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok) {
                    mask = static_cast<mode_t>(parsed);
                }
            }
        }
    }
    return 0666 & ~mask;
}

void syncFolder(const QByteArray& folder) {
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// How the hidden file a save writes, before it takes the document's place, is named.
QByteArray temporaryPrefix(const QByteArray& fileName) {
    return "." + fileName.left(100) + ".";
}

// Removes this document's temporary files that a save killed part way left behind: our own
// regular files with the save's name pattern, untouched for over a day (a save writing now
// is never that old).
void removeStaleTemporaries(const QByteArray& folder, const QByteArray& fileName) {
    const QByteArray prefix = temporaryPrefix(fileName);
    constexpr int suffixLength = 6; // mkstemp's
    DIR* dir = ::opendir(folder.constData());
    if (!dir) {
        return;
    }
    const std::time_t dayAgo = std::time(nullptr) - 24 * 60 * 60;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name.size() != prefix.size() + suffixLength || !name.startsWith(prefix)) {
            continue;
        }
        const QByteArray suffix = name.mid(prefix.size());
        if (!std::all_of(suffix.begin(), suffix.end(), [](char c) { return std::isalnum(uchar(c)); })) {
            continue;
        }
        struct stat st {};
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            st.st_uid == ::geteuid() && st.st_mtime < dayAgo) {
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
        }
    }
    ::closedir(dir);
}

// MuPDF's own writer, for what the compact writer leaves to it (encrypted documents).
bool writeWithMuPdf(fz_context* ctx, pdf_document* doc, int fd, const PdfSavePreflight::Findings& findings,
                    QString* reason) {
    pdf_write_options options = pdf_default_write_options;
    options.do_incremental = 0;
    options.do_garbage = 1;     // leave out objects nothing refers to any more
    options.do_appearance = 0;  // never let MuPDF draw appearances over ours
    options.do_encrypt = PDF_ENCRYPT_KEEP;
    // The spaced-out form keeps a space after every key, which an empty name needs.
    options.do_pretty = findings.emptyNames ? 1 : 0;
    fz_output* out = nullptr;
    QString writeError;
    const bool written = guarded(
        ctx,
        [&] {
            out = fz_new_output(ctx, 64 * 1024, &fd, writeToFd, nullptr, nullptr);
            out->seek = seekFd;
            out->tell = tellFd;
            pdf_write_document(ctx, doc, out, &options);
            fz_close_output(ctx, out);
        },
        &writeError);
    fz_drop_output(ctx, out);
    if (!written) {
        setReason(reason, writeError);
    }
    return written;
}

} // namespace

bool PdfFileSaver::save(fz_context* ctx, pdf_document* doc, const QString& path, QString* reason) {
    QFileInfo info(path);
    if (info.isSymLink() && info.exists()) {
        info = QFileInfo(info.canonicalFilePath());
    }
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    const QByteArray folder = QFile::encodeName(info.absolutePath());

    struct stat existing {};
    const bool targetExists = ::stat(target.constData(), &existing) == 0;
    if (targetExists && !S_ISREG(existing.st_mode)) {
        setReason(reason, QStringLiteral("the target is not a regular file"));
        return false;
    }

    const QByteArray fileName = QFile::encodeName(info.fileName());
    // Before either writer walks the objects: neither may meet an object that holds itself.
    const PdfSavePreflight::Findings findings = PdfSavePreflight::prepare(ctx, doc);

    QByteArray tempPath = folder + "/" + temporaryPrefix(fileName) + "XXXXXX";
    int fd = ::mkstemp(tempPath.data());
    if (fd < 0) {
        setReason(reason, systemError(QStringLiteral("cannot create a file in the folder")));
        return false;
    }
    auto fail = [&](const QString& why) {
        if (fd >= 0) {
            ::close(fd);
        }
        ::unlink(tempPath.constData());
        setReason(reason, why);
        return false;
    };

    if (targetExists) {
        // Keep owner and mode; an owner change is allowed to fail (only root may do it).
        (void)::fchown(fd, existing.st_uid, existing.st_gid);
        if (::fchmod(fd, existing.st_mode & 07777) != 0) {
            return fail(systemError(QStringLiteral("cannot set the file's permissions")));
        }
    } else if (::fchmod(fd, newFileMode()) != 0) {
        return fail(systemError(QStringLiteral("cannot set the file's permissions")));
    }

    QString writeError;
    const bool compact = PdfCompactWriter::canWrite(ctx, doc);
    WrittenBytes bytes;
    const bool written = compact ? PdfCompactWriter::write(ctx, doc, fd, &writeError, &bytes)
                                 : writeWithMuPdf(ctx, doc, fd, findings, &writeError);
    if (!written) {
        return fail(QStringLiteral("cannot write the PDF: ") + writeError);
    }
    if (::fsync(fd) != 0) {
        return fail(systemError(QStringLiteral("cannot flush the file")));
    }
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0) {
        return fail(systemError(QStringLiteral("cannot close the file")));
    }
    QString mismatch;
    if (compact ? !writtenFileMatches(ctx, doc, tempPath, bytes, &mismatch)
                : !writtenFileMatches(ctx, doc, tempPath, &mismatch)) {
        return fail(mismatch);
    }
    if (::rename(tempPath.constData(), target.constData()) != 0) {
        return fail(systemError(QStringLiteral("cannot replace the file")));
    }
    syncFolder(folder);
    removeStaleTemporaries(folder, fileName);
    return true;
}

} // namespace kestrin::pdfdetail
