#include "pdf/detail/PdfRenderBands.h"

#include <algorithm>

namespace kestrin::pdfdetail {

PdfRenderBands::PdfRenderBands(int top, int bottom)
    : m_top(top), m_bottom(std::max(top, bottom)), m_rows(std::min(kFirstRows, m_bottom - m_top)) {}

void PdfRenderBands::drawn(std::chrono::nanoseconds elapsed) {
    m_top += m_rows;
    const double most = double(m_rows) * kGrowth;
    // A clock too coarse to see the band counts it as fast.
    const double atRate = elapsed.count() > 0
                              ? double(m_rows) * double(std::chrono::nanoseconds(kTarget).count()) / double(elapsed.count())
                              : most;
    m_rows = std::min(static_cast<int>(std::clamp(atRate, 1.0, most)), m_bottom - m_top);
}

} // namespace kestrin::pdfdetail
