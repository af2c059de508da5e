#pragma once

#include "canvas/PdfView.h"
#include "view/ViewCommand.h"

namespace kestrin {

// The markup canvas: the PDF view on which the user draws. It owns no document state; the
// session drives it through queued view commands (apply) and asks it to redraw.
class MarkupPDFView : public PdfView {
    Q_OBJECT
public:
    // Zoom steps, the fit-width margin and the zoom-to inset, in view points.
    static constexpr double kZoomStep = 1.25;
    static constexpr double kFitWidthMargin = 28;
    static constexpr double kZoomToInset = 24;

    explicit MarkupPDFView(QWidget* parent = nullptr);

    // The canvas's display settings: continuous pages, zoom 0.1 to 8, auto-scaling on, the
    // grey-blue background.
    void configureNewDocument();

    // Carries out one view command. A command naming a page the document lacks does nothing
    // at all, zoom included. Going to a point centres it, clamped to the scroll range.
    void apply(const ostrel::ViewCommand& command);
};

} // namespace kestrin
