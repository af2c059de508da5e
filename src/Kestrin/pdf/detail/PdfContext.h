#pragma once

// Internal to pdf/: the only headers that pull in MuPDF.
extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include <QString>

namespace kestrin::pdfdetail {

// Blocks from this size up are mapped and unmapped at every use (see the base context).
inline constexpr int kMmapThreshold = 128 * 1024;

// This thread's MuPDF context: a clone of one base context that has lock callbacks, made on
// first use and dropped when the thread ends. nullptr only when MuPDF cannot allocate one.
fz_context* threadContext();

// Runs body inside fz_try and turns a MuPDF error into false plus its message.
// fz_try is setjmp: body must not own objects with destructors (a longjmp would skip them),
// must not return, break or throw out, and locals it changes must be fz_var'd by the caller
// when they are read after an error.
template <typename Body>
bool guarded(fz_context* ctx, Body&& body, QString* reason = nullptr) {
    bool failed = false;
    fz_var(failed);
    fz_try(ctx) {
        body();
    }
    fz_catch(ctx) {
        failed = true;
    }
    if (failed && reason) {
        *reason = QString::fromUtf8(fz_caught_message(ctx));
    }
    return !failed;
}

inline void setReason(QString* reason, const QString& text) {
    if (reason) {
        *reason = text;
    }
}

} // namespace kestrin::pdfdetail
