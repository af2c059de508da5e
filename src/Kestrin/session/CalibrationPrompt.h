#pragma once

#include <QUuid>

namespace kestrin {

// A pending calibration of a page from a drawn line; a new id each time one is raised.
struct CalibrationPrompt {
    QUuid id;
    int pageIndex = 0;
    double pdfDistance = 0; // the drawn line's length in page points
    bool operator==(const CalibrationPrompt&) const = default;
};

} // namespace kestrin
