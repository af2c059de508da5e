#pragma once

// PDF annotation flag bits (/F) that the writer, the bridge and the scale store use.
namespace ostrel::AnnotationFlags {

inline constexpr int invisible = 1;
inline constexpr int hidden = 2;
inline constexpr int print = 4;
inline constexpr int noView = 32;
inline constexpr int locked = 128;

} // namespace ostrel::AnnotationFlags
