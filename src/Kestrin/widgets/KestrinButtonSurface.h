#pragma once

namespace kestrin {

// What a styled button sits on, which decides the colour of its tints.
enum class KestrinButtonSurface {
    chrome, // the dark toolbar and tab bar: white tints
    panel,  // side panels, popovers, navigation and status bars: primary-text tints
};

} // namespace kestrin
