#pragma once

#include <QImage>
#include <QSize>

namespace kestrin {

// A new image of 32-bit pixels (uninitialised) for renders of several megabytes: where the
// system allows, its whole 2 MiB stretches may be backed by huge pages, and its pages are all
// mapped at once. Fresh memory comes a page at a time, and on a virtual machine each first
// touch of a page can cost tens of microseconds. Smaller images are plain QImages. Null when
// there is no memory.
QImage newLargeImage(const QSize& size, QImage::Format format);

} // namespace kestrin
