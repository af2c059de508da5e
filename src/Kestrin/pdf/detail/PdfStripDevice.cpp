/*
 * Implements a MuPDF device that draws nothing itself and repeats each call on other devices.
 * Drawing callbacks go through toReached, which picks targets by the bounds of what is drawn,
 * while callbacks that open or close a scope or set state go through toAll, so nesting stays
 * balanced in each target. The counter `shared`, raised by beginMask and beginTile and lowered by
 * their ends, suspends the choice by bounds in between. Both public constructors fill the same
 * struct in newDevice, and a non-null `reached` selects forwarding.
 */
#include "pdf/detail/PdfStripDevice.h"

#include <algorithm>
#include <cmath>

namespace kestrin::pdfdetail {

namespace {

// `super` must stay the first member: MuPDF allocates the struct and hands its callbacks an
// fz_device*, which strip() casts back. The target pointers are borrowed.
struct StripDevice {
    fz_device super;
    fz_device* whole;
    // The caller's own array, not a copy. When forwarding it is the address of the caller's single
    // pointer, read again at each call, which is how the target can change in between.
    fz_device* const* strips;
    int count;
    float stripHeight;
    float margin;
    // Depth inside mask and tile definitions, whose content reaches wherever they are used.
    int shared;
    // Forwarding (see newForwardingDevice): everything goes to strips[0], and drawing widens
    // `reached`.
    bool forwarding;
    fz_rect* reached;
};

StripDevice* strip(fz_device* dev) { return reinterpret_cast<StripDevice*>(dev); }

// When forwarding, `whole` is null and `count` is 1, so this reaches the current target alone and
// leaves `reached` untouched.
template <typename F>
void toAll(fz_device* dev, F&& f) {
    StripDevice* d = strip(dev);
    if (d->whole) {
        f(d->whole);
    }
    for (int i = 0; i < d->count; ++i) {
        f(d->strips[i]);
    }
}

// Sends a drawing operation to `whole` and to the strips its bounds touch. With strips 100 high
// and a margin of 2, bounds from y 150 to 199 give floor(148 / 100) = 1 and floor(201 / 100) = 2,
// so strips 1 and 2 get it, the second only because of the margin.
template <typename F>
void toReached(fz_device* dev, const fz_rect& bounds, F&& f) {
    StripDevice* d = strip(dev);
    // Must come before the division below, as a forwarding device has a strip height of 0.
    if (d->forwarding) {
        *d->reached = fz_union_rect(*d->reached, bounds);
        f(d->strips[0]);
        return;
    }
    if (d->whole) {
        f(d->whole);
    }
    const int n = d->count;
    int first = 0;
    int last = n - 1;
    // Bounds that cannot be placed send the operation to all strips, which costs time but loses
    // nothing. Empty ones are included because a rect without width or height counts as empty.
    if (d->shared == 0 && !fz_is_infinite_rect(bounds) && !fz_is_empty_rect(bounds) && std::isfinite(bounds.y0) &&
        std::isfinite(bounds.y1)) {
        // Computed and clamped as doubles, since converting a value outside the range of int would
        // be undefined for far-off coordinates.
        const double top = std::floor((double(bounds.y0) - d->margin) / d->stripHeight);
        const double bottom = std::floor((double(bounds.y1) + d->margin) / d->stripHeight);
        // Entirely before strip 0 or past the last one: no strip needs it, though `whole` has
        // already had it.
        if (bottom < 0 || top >= n) {
            return;
        }
        first = int(std::max(0.0, top));
        last = int(std::min(double(n - 1), bottom));
    }
    for (int i = first; i <= last; ++i) {
        f(d->strips[i]);
    }
}

// A null stroke state makes MuPDF bound the filled area alone; strokePath passes its own so that
// the line width counts.
void fillPath(fz_context* ctx, fz_device* dev, const fz_path* path, int evenOdd, fz_matrix ctm, fz_colorspace* cs,
              const float* color, float alpha, fz_color_params params) {
    toReached(dev, fz_bound_path(ctx, path, nullptr, ctm),
              [&](fz_device* t) { fz_fill_path(ctx, t, path, evenOdd, ctm, cs, color, alpha, params); });
}

void strokePath(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state* stroke, fz_matrix ctm,
                fz_colorspace* cs, const float* color, float alpha, fz_color_params params) {
    toReached(dev, fz_bound_path(ctx, path, stroke, ctm),
              [&](fz_device* t) { fz_stroke_path(ctx, t, path, stroke, ctm, cs, color, alpha, params); });
}

// Goes to all strips even where the clip is far away, because popClip does too: a strip that
// missed the clip would pop one it never pushed.
void clipPath(fz_context* ctx, fz_device* dev, const fz_path* path, int evenOdd, fz_matrix ctm, fz_rect scissor) {
    toAll(dev, [&](fz_device* t) { fz_clip_path(ctx, t, path, evenOdd, ctm, scissor); });
}

void clipStrokePath(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state* stroke, fz_matrix ctm,
                    fz_rect scissor) {
    toAll(dev, [&](fz_device* t) { fz_clip_stroke_path(ctx, t, path, stroke, ctm, scissor); });
}

void fillText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_colorspace* cs,
              const float* color, float alpha, fz_color_params params) {
    toReached(dev, fz_bound_text(ctx, text, nullptr, ctm),
              [&](fz_device* t) { fz_fill_text(ctx, t, text, ctm, cs, color, alpha, params); });
}

void strokeText(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state* stroke, fz_matrix ctm,
                fz_colorspace* cs, const float* color, float alpha, fz_color_params params) {
    toReached(dev, fz_bound_text(ctx, text, stroke, ctm),
              [&](fz_device* t) { fz_stroke_text(ctx, t, text, stroke, ctm, cs, color, alpha, params); });
}

void clipText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_rect scissor) {
    toAll(dev, [&](fz_device* t) { fz_clip_text(ctx, t, text, ctm, scissor); });
}

void clipStrokeText(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state* stroke, fz_matrix ctm,
                    fz_rect scissor) {
    toAll(dev, [&](fz_device* t) { fz_clip_stroke_text(ctx, t, text, stroke, ctm, scissor); });
}

// Marks nothing on the page, so it neither widens `reached` nor is filtered.
void ignoreText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm) {
    toAll(dev, [&](fz_device* t) { fz_ignore_text(ctx, t, text, ctm); });
}

void fillShade(fz_context* ctx, fz_device* dev, fz_shade* shade, fz_matrix ctm, float alpha, fz_color_params params) {
    toReached(dev, fz_bound_shade(ctx, shade, ctm), [&](fz_device* t) { fz_fill_shade(ctx, t, shade, ctm, alpha, params); });
}

// MuPDF images fill the unit square, so the matrix alone gives the bounds: a scale of 200 by 100
// moved down by 50 covers y 50 to 150.
void fillImage(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, float alpha, fz_color_params params) {
    toReached(dev, fz_transform_rect(fz_unit_rect, ctm),
              [&](fz_device* t) { fz_fill_image(ctx, t, image, ctm, alpha, params); });
}

void fillImageMask(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, fz_colorspace* cs,
                   const float* color, float alpha, fz_color_params params) {
    toReached(dev, fz_transform_rect(fz_unit_rect, ctm),
              [&](fz_device* t) { fz_fill_image_mask(ctx, t, image, ctm, cs, color, alpha, params); });
}

void clipImageMask(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, fz_rect scissor) {
    toAll(dev, [&](fz_device* t) { fz_clip_image_mask(ctx, t, image, ctm, scissor); });
}

void popClip(fz_context* ctx, fz_device* dev) {
    toAll(dev, [&](fz_device* t) { fz_pop_clip(ctx, t); });
}

void beginMask(fz_context* ctx, fz_device* dev, fz_rect area, int luminosity, fz_colorspace* cs, const float* bc,
               fz_color_params params) {
    toAll(dev, [&](fz_device* t) { fz_begin_mask(ctx, t, area, luminosity, cs, bc, params); });
    ++strip(dev)->shared;
}

// Only the definition of the mask is shared. What is drawn through it afterwards is in page space
// and is chosen by bounds again, until popClip ends it.
void endMask(fz_context* ctx, fz_device* dev) {
    --strip(dev)->shared;
    toAll(dev, [&](fz_device* t) { fz_end_mask(ctx, t); });
}

// Leaves `shared` alone: a group's content keeps the page's coordinates, so its drawing can still
// be sorted into strips.
void beginGroup(fz_context* ctx, fz_device* dev, fz_rect area, fz_colorspace* cs, int isolated, int knockout,
                int blendmode, float alpha) {
    toAll(dev, [&](fz_device* t) { fz_begin_group(ctx, t, area, cs, isolated, knockout, blendmode, alpha); });
}

void endGroup(fz_context* ctx, fz_device* dev) {
    toAll(dev, [&](fz_device* t) { fz_end_group(ctx, t); });
}

int beginTile(fz_context* ctx, fz_device* dev, fz_rect area, fz_rect view, float xstep, float ystep, fz_matrix ctm,
              int id) {
    // List devices cache no tiles: the content always follows.
    toAll(dev, [&](fz_device* t) { fz_begin_tile_id(ctx, t, area, view, xstep, ystep, ctm, id); });
    // Counted rather than flagged, so a mask inside a tile does not end the sharing when it
    // closes.
    ++strip(dev)->shared;
    if (strip(dev)->forwarding) {
        // The tile's content is in its own space, repeated over the area.
        *strip(dev)->reached = fz_infinite_rect;
    }
    return 0;
}

void endTile(fz_context* ctx, fz_device* dev) {
    --strip(dev)->shared;
    toAll(dev, [&](fz_device* t) { fz_end_tile(ctx, t); });
}

void renderFlags(fz_context* ctx, fz_device* dev, int set, int clear) {
    toAll(dev, [&](fz_device* t) { fz_render_flags(ctx, t, set, clear); });
}

void setDefaultColorspaces(fz_context* ctx, fz_device* dev, fz_default_colorspaces* spaces) {
    toAll(dev, [&](fz_device* t) { fz_set_default_colorspaces(ctx, t, spaces); });
}

void beginLayer(fz_context* ctx, fz_device* dev, const char* name) {
    toAll(dev, [&](fz_device* t) { fz_begin_layer(ctx, t, name); });
}

void endLayer(fz_context* ctx, fz_device* dev) {
    toAll(dev, [&](fz_device* t) { fz_end_layer(ctx, t); });
}

// Strip targets are closed along with this device, which completes their lists; dropping them
// stays with the caller.
void closeDevice(fz_context* ctx, fz_device* dev) {
    if (!strip(dev)->forwarding) {
        toAll(dev, [&](fz_device* t) { fz_close_device(ctx, t); });
    }
}

} // namespace

namespace {

// Callbacks left unset are skipped by MuPDF's device calls, so an operation missing from this
// table would silently reach no target.
fz_device* newDevice(fz_context* ctx, fz_device* whole, fz_device* const* strips, int count, float stripHeight,
                     float margin, fz_rect* reached) {
    auto* d = reinterpret_cast<StripDevice*>(fz_new_device_of_size(ctx, sizeof(StripDevice)));
    d->whole = whole;
    d->strips = strips;
    d->count = count;
    d->stripHeight = stripHeight;
    d->margin = margin;
    d->shared = 0;
    d->forwarding = reached != nullptr;
    d->reached = reached;
    fz_device& s = d->super;
    s.close_device = closeDevice;
    s.fill_path = fillPath;
    s.stroke_path = strokePath;
    s.clip_path = clipPath;
    s.clip_stroke_path = clipStrokePath;
    s.fill_text = fillText;
    s.stroke_text = strokeText;
    s.clip_text = clipText;
    s.clip_stroke_text = clipStrokeText;
    s.ignore_text = ignoreText;
    s.fill_shade = fillShade;
    s.fill_image = fillImage;
    s.fill_image_mask = fillImageMask;
    s.clip_image_mask = clipImageMask;
    s.pop_clip = popClip;
    s.begin_mask = beginMask;
    s.end_mask = endMask;
    s.begin_group = beginGroup;
    s.end_group = endGroup;
    s.begin_tile = beginTile;
    s.end_tile = endTile;
    s.render_flags = renderFlags;
    s.set_default_colorspaces = setDefaultColorspaces;
    s.begin_layer = beginLayer;
    s.end_layer = endLayer;
    return &d->super;
}

} // namespace

fz_device* newStripDevice(fz_context* ctx, fz_device* whole, fz_device* const* strips, int count, float stripHeight,
                          float margin) {
    return newDevice(ctx, whole, strips, count, stripHeight, margin, nullptr);
}

// `target` serves as an array of one. The zero height and margin are never used, as toReached
// returns before reading them.
fz_device* newForwardingDevice(fz_context* ctx, fz_device* const* target, fz_rect* reached) {
    return newDevice(ctx, nullptr, target, 1, 0, 0, reached);
}

} // namespace kestrin::pdfdetail
