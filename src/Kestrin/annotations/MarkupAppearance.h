#pragma once

#include "markup/Markup.h"
#include "measure/PageScale.h"
#include "pdf/PdfAnnotation.h"
#include "pdf/PdfPage.h"

#include <QString>

#include <optional>
#include <span>

// Appearance streams of managed annotations, so that other PDF readers show a markup as
// Kestrin draws it. The picture is MarkupDrawing's own: each markup is painted with it on a
// page of a QPdfWriter, and that page becomes the annotation's normal appearance form.
namespace kestrin::MarkupAppearance {

// One managed annotation, the page it is on and the markup it shows.
struct Target {
    PdfPage page;
    PdfAnnotation annotation;
    ostrel::Markup markup;
    std::optional<ostrel::PageScale> scale;
};

// Gives every target a new /AP << /N form >> and sets its /Rect to the form's box, so readers
// place the picture exactly where the markup is: the box encloses what the markup paints and
// its drawing bounds, rounded out to whole points and cut to the page's media box (a markup
// painting nothing on its page gets an empty form with a zero-size box). Text stays text, in
// font subsets embedded once for all targets. All targets belong to one document; call it for
// all managed annotations of one save at once, so they share their fonts.
//
// Either every target gets its appearance or none is touched (false, with the reason). Needs a
// QGuiApplication for fonts. Never asks MuPDF to synthesise an appearance.
bool apply(std::span<const Target> targets, QString* reason = nullptr);
bool apply(const Target& target, QString* reason = nullptr);

} // namespace kestrin::MarkupAppearance
