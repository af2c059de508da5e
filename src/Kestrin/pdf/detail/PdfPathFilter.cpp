#include "pdf/detail/PdfPathFilter.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_map>

namespace kestrin::pdfdetail {

namespace {

// Paths up to this many coordinates are packed flat by MuPDF and cost little to draw.
constexpr int smallPathCoordinates = 255;
// Merges points closer than this to the last one kept, in pixels.
constexpr float quarterPixel = 0.25f;
// How many segments are walked between looks at the cookie.
constexpr int segmentsBetweenChecks = 4096;

struct DeviceState {
    fz_rect area;
    fz_cookie* cookie;
};

// Draw devices are made, used and dropped on one thread.
thread_local std::unordered_map<const fz_device*, DeviceState> filteredDevices;

// The draw device's own calls; the same for every draw device.
struct DrawCalls {
    decltype(fz_device::fill_path) fillPath;
    decltype(fz_device::stroke_path) strokePath;
    decltype(fz_device::clip_path) clipPath;
    decltype(fz_device::clip_stroke_path) clipStrokePath;
    decltype(fz_device::drop_device) dropDevice;
};
DrawCalls drawCalls;
std::once_flag drawCallsTaken;
// What MuPDF reports as the packed size of any path too large to pack flat.
int largePathSize = 0;

bool isLarge(const fz_path* path) {
    return fz_packed_path_size(path) == largePathSize;
}

// Builds the simplified path while MuPDF walks the original.
struct Simplifier {
    fz_context* ctx;
    fz_path* out;
    fz_matrix ctm;
    fz_rect reach; // the area grown by what the pen draws beyond a point
    fz_cookie* cookie;
    int segments = 0;
    fz_point last{};      // last point kept, in the path's space
    fz_point lastDevice{};
    int lastSides = 0;
    bool pending = false; // a point seen but not yet kept
    fz_point held{};
    fz_point heldDevice{};
    int heldSides = 0;

    int sidesOf(fz_point d) const {
        return (d.x < reach.x0 ? 1 : 0) | (d.x > reach.x1 ? 2 : 0) | (d.y < reach.y0 ? 4 : 0) | (d.y > reach.y1 ? 8 : 0);
    }

    void count() {
        if (++segments % segmentsBetweenChecks == 0 && cookie && __atomic_load_n(&cookie->abort, __ATOMIC_RELAXED)) {
            fz_throw(ctx, FZ_ERROR_ABORT, "render aborted");
        }
    }

    void keep(fz_point p, fz_point d, int sides) {
        last = p;
        lastDevice = d;
        lastSides = sides;
    }

    void flush() {
        if (pending) {
            fz_lineto(ctx, out, held.x, held.y);
            keep(held, heldDevice, heldSides);
            pending = false;
        }
    }

    void moveTo(float x, float y) {
        flush();
        count();
        fz_moveto(ctx, out, x, y);
        const fz_point p = fz_make_point(x, y);
        const fz_point d = fz_transform_point(p, ctm);
        keep(p, d, sidesOf(d));
    }

    void lineTo(float x, float y) {
        count();
        const fz_point p = fz_make_point(x, y);
        const fz_point d = fz_transform_point(p, ctm);
        const int sides = sidesOf(d);
        if (pending) {
            // The held point goes when the turn through it stays beyond one side of the area,
            // or when it lies within a quarter pixel of the last point kept.
            const bool outside = (lastSides & heldSides & sides) != 0;
            const bool close = std::hypot(heldDevice.x - lastDevice.x, heldDevice.y - lastDevice.y) < quarterPixel;
            if (!outside && !close) {
                flush();
            }
        }
        pending = true;
        held = p;
        heldDevice = d;
        heldSides = sides;
    }

    void curveTo(float x1, float y1, float x2, float y2, float x3, float y3) {
        flush();
        count();
        fz_curveto(ctx, out, x1, y1, x2, y2, x3, y3);
        const fz_point p = fz_make_point(x3, y3);
        const fz_point d = fz_transform_point(p, ctm);
        keep(p, d, sidesOf(d));
    }

    void close() {
        flush();
        fz_closepath(ctx, out);
    }
};

const fz_path_walker simplifyingWalker = {
    [](fz_context*, void* arg, float x, float y) { static_cast<Simplifier*>(arg)->moveTo(x, y); },
    [](fz_context*, void* arg, float x, float y) { static_cast<Simplifier*>(arg)->lineTo(x, y); },
    [](fz_context*, void* arg, float x1, float y1, float x2, float y2, float x3, float y3) {
        static_cast<Simplifier*>(arg)->curveTo(x1, y1, x2, y2, x3, y3);
    },
    [](fz_context*, void* arg) { static_cast<Simplifier*>(arg)->close(); },
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

// The path simplified for the device's area, or nullptr when it is to be drawn as it is.
// `spread` is how far beyond its points the path draws, in pixels.
fz_path* simplified(fz_context* ctx, fz_device* dev, const fz_path* path, fz_matrix ctm, float spread) {
    if (!isLarge(path)) {
        return nullptr;
    }
    const auto it = filteredDevices.find(dev);
    if (it == filteredDevices.end()) {
        return nullptr;
    }
    fz_rect reach = it->second.area;
    if (dev->container_len > 0) {
        reach = fz_intersect_rect(reach, dev->container[dev->container_len - 1].scissor);
    }
    if (fz_is_empty_rect(reach)) {
        reach = it->second.area;
    }
    // Two pixels more for anti-aliasing.
    const float grow = spread + 2;
    reach = fz_make_rect(reach.x0 - grow, reach.y0 - grow, reach.x1 + grow, reach.y1 + grow);
    Simplifier simplifier{ctx, fz_new_path(ctx), ctm, reach, it->second.cookie};
    fz_try(ctx) {
        fz_walk_path(ctx, path, &simplifyingWalker, &simplifier);
        simplifier.flush();
        fz_trim_path(ctx, simplifier.out);
    }
    fz_catch(ctx) {
        fz_drop_path(ctx, simplifier.out);
        fz_rethrow(ctx);
    }
    return simplifier.out;
}

// How far a stroke draws beyond its points, in pixels: half the pen, stretched by mitres and
// square caps.
float strokeSpread(const fz_stroke_state* stroke, fz_matrix ctm) {
    const float half = std::max(stroke->linewidth, 1.0f) / 2 * std::max(fz_matrix_max_expansion(ctm), 1e-3f);
    const float join = stroke->linejoin == FZ_LINEJOIN_MITER || stroke->linejoin == FZ_LINEJOIN_MITER_XPS
                           ? std::max(stroke->miterlimit, 1.5f)
                           : 1.5f;
    return half * join;
}

bool isDashed(const fz_stroke_state* stroke) {
    return stroke && stroke->dash_len > 0;
}

// Calls `draw` with the simplified path, or the original when it stays as it is.
template <typename Draw>
void withPath(fz_context* ctx, fz_device* dev, const fz_path* path, fz_matrix ctm, float spread, const Draw& draw) {
    fz_path* simple = simplified(ctx, dev, path, ctm, spread);
    if (!simple) {
        draw(path);
        return;
    }
    fz_try(ctx) {
        draw(simple);
    }
    fz_always(ctx) {
        fz_drop_path(ctx, simple);
    }
    fz_catch(ctx) {
        fz_rethrow(ctx);
    }
}

void fillPath(fz_context* ctx, fz_device* dev, const fz_path* path, int evenOdd, fz_matrix ctm,
              fz_colorspace* colorspace, const float* color, float alpha, fz_color_params params) {
    withPath(ctx, dev, path, ctm, 0, [&](const fz_path* p) {
        drawCalls.fillPath(ctx, dev, p, evenOdd, ctm, colorspace, color, alpha, params);
    });
}

void strokePath(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state* stroke, fz_matrix ctm,
                fz_colorspace* colorspace, const float* color, float alpha, fz_color_params params) {
    if (isDashed(stroke)) {
        drawCalls.strokePath(ctx, dev, path, stroke, ctm, colorspace, color, alpha, params);
        return;
    }
    withPath(ctx, dev, path, ctm, strokeSpread(stroke, ctm), [&](const fz_path* p) {
        drawCalls.strokePath(ctx, dev, p, stroke, ctm, colorspace, color, alpha, params);
    });
}

void clipPath(fz_context* ctx, fz_device* dev, const fz_path* path, int evenOdd, fz_matrix ctm, fz_rect scissor) {
    withPath(ctx, dev, path, ctm, 0, [&](const fz_path* p) { drawCalls.clipPath(ctx, dev, p, evenOdd, ctm, scissor); });
}

void clipStrokePath(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state* stroke,
                    fz_matrix ctm, fz_rect scissor) {
    if (isDashed(stroke)) {
        drawCalls.clipStrokePath(ctx, dev, path, stroke, ctm, scissor);
        return;
    }
    withPath(ctx, dev, path, ctm, strokeSpread(stroke, ctm),
             [&](const fz_path* p) { drawCalls.clipStrokePath(ctx, dev, p, stroke, ctm, scissor); });
}

void dropDevice(fz_context* ctx, fz_device* dev) {
    filteredDevices.erase(dev);
    if (drawCalls.dropDevice) {
        drawCalls.dropDevice(ctx, dev);
    }
}

} // namespace

fz_device* PdfPathFilter::newDrawDevice(fz_context* ctx, fz_pixmap* pixmap, fz_irect area, fz_cookie* cookie) {
    fz_device* dev = fz_new_draw_device(ctx, fz_identity, pixmap);
    std::call_once(drawCallsTaken, [&] {
        drawCalls = {dev->fill_path, dev->stroke_path, dev->clip_path, dev->clip_stroke_path, dev->drop_device};
        // Any path of more coordinates than fit flat reports the same size.
        fz_path* probe = fz_new_path(ctx);
        fz_try(ctx) {
            fz_moveto(ctx, probe, 0, 0);
            for (int i = 0; i <= smallPathCoordinates; ++i) {
                fz_lineto(ctx, probe, float(i + 1), float(i % 2));
            }
            largePathSize = fz_packed_path_size(probe);
        }
        fz_always(ctx) {
            fz_drop_path(ctx, probe);
        }
        fz_catch(ctx) {
            largePathSize = -1;
        }
    });
    if (largePathSize <= 0 || dev->fill_path != drawCalls.fillPath) {
        return dev;
    }
    dev->fill_path = fillPath;
    dev->stroke_path = strokePath;
    dev->clip_path = clipPath;
    dev->clip_stroke_path = clipStrokePath;
    dev->drop_device = dropDevice;
    filteredDevices[dev] = {fz_rect_from_irect(area), cookie};
    return dev;
}

} // namespace kestrin::pdfdetail
