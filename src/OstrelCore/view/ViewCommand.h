#pragma once

#include "geometry/Rect2.h"
#include "geometry/Vec2.h"

#include <type_traits>
#include <utility>
#include <variant>

namespace ostrel {

// One request from a session to its PDF view, queued by the session and carried
// out by the canvas. Page indices are 0-based; points and rectangles are in page
// points. Equal field by field (doubles exactly).
struct ViewCommand {
    // Set the zoom factor, auto-scaling off.
    struct SetZoom {
        double scale = 1.0;
        friend bool operator==(const SetZoom&, const SetZoom&) = default;
    };
    struct GoToPage {
        int page = 0;
        friend bool operator==(const GoToPage&, const GoToPage&) = default;
    };
    // Centre the rectangle on that page, keeping the zoom.
    struct Reveal {
        int page = 0;
        Rect2 rect;
        friend bool operator==(const Reveal&, const Reveal&) = default;
    };
    // Zoom in one step, then go to the point.
    struct ZoomInAt {
        int page = 0;
        Vec2 point;
        friend bool operator==(const ZoomInAt&, const ZoomInAt&) = default;
    };
    // Fit the rectangle into the view less a margin, then centre it.
    struct ZoomTo {
        int page = 0;
        Rect2 rect;
        friend bool operator==(const ZoomTo&, const ZoomTo&) = default;
    };
    // Back to a recorded view: the page and either auto-scaling or the zoom factor.
    struct Restore {
        int page = 0;
        double scale = 1.0;
        bool autoScale = false;
        friend bool operator==(const Restore&, const Restore&) = default;
    };
    struct ZoomIn {
        friend bool operator==(const ZoomIn&, const ZoomIn&) = default;
    };
    struct ZoomOut {
        friend bool operator==(const ZoomOut&, const ZoomOut&) = default;
    };
    // Auto-scale to fit the page.
    struct FitPage {
        friend bool operator==(const FitPage&, const FitPage&) = default;
    };
    struct FitWidth {
        friend bool operator==(const FitWidth&, const FitWidth&) = default;
    };
    // Zoom factor 1.
    struct ActualSize {
        friend bool operator==(const ActualSize&, const ActualSize&) = default;
    };

    using Value = std::variant<SetZoom, GoToPage, Reveal, ZoomInAt, ZoomTo, Restore, ZoomIn, ZoomOut, FitPage,
                               FitWidth, ActualSize>;

    Value value;

    // Any case converts, so a queue takes `ViewCommand::FitPage{}` as it stands.
    template <class Case>
        requires std::is_constructible_v<Value, Case>
    ViewCommand(Case command) : value(std::move(command)) {}

    friend bool operator==(const ViewCommand&, const ViewCommand&) = default;
};

} // namespace ostrel
