#pragma once

#include <chrono>

namespace kestrin::pdfdetail {

// The bands of pixel rows, top to bottom, that an abortable render draws one at a time. MuPDF
// checks an abort only between drawing operations, and one path of many vertices can take
// seconds to fill, so the render checks between bands too: an abort waits for the band being
// drawn.
//
// Every band runs the whole display list again, so a tile that draws fast takes two bands:
// kFirstRows, then the rest. Each later band holds as many rows as would draw within kTarget at
// the rate of the band before, at least one and at most kGrowth times its rows. Bands shrink on
// heavy content and grow back after it; a band takes about kTarget times how much heavier its
// rows are than the ones before.
class PdfRenderBands {
public:
    static constexpr int kFirstRows = 32;
    static constexpr int kGrowth = 16;
    static constexpr std::chrono::milliseconds kTarget{150};

    // Rows top ..< bottom.
    PdfRenderBands(int top, int bottom);

    bool done() const { return m_top >= m_bottom; }
    // The next band: rows top() ..< bottom().
    int top() const { return m_top; }
    int bottom() const { return m_top + m_rows; }
    // The band given last took `elapsed`: moves on to the next.
    void drawn(std::chrono::nanoseconds elapsed);

private:
    int m_top;
    int m_bottom;
    int m_rows;
};

} // namespace kestrin::pdfdetail
