#pragma once

namespace kestrin {

// One view the PDF view has shown: an entry of the back-and-forward history.
struct ViewSnapshot {
    int page = 0;
    double scale = 1.0;  // the view's zoom factor
    bool autoScale = false;  // the view scales itself to fit

    friend bool operator==(const ViewSnapshot&, const ViewSnapshot&) = default;
};

} // namespace kestrin
