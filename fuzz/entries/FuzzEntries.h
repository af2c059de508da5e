#pragma once

#include <QString>

#include <cstdint>
#include <span>

// What each fuzz target does with one input. The libFuzzer programs and the regression
// test in kestrin_tests call the same functions, so every input once found to crash is
// replayed by the normal test run. A function returns "" when every property it checks
// held, otherwise what broke; crashes, hangs and sanitizer reports are findings by themselves.
namespace kestrin::FuzzEntries {

using Bytes = std::span<const std::uint8_t>;

// The bytes as an annotation's contents: split at the payload marker, the payload and the
// whole text decoded as a payload, a markup, a page scale and a tool-preset file; what
// decodes must encode and decode back to itself, and is used as a loaded document uses it.
QString payload(Bytes bytes);

// The bytes as every field of an annotation record (through FuzzedDataProvider), read as
// a scale store, a restored markup and an adopted one; what reads is used and saved again.
QString annotationRecord(Bytes bytes);

// The bytes as a PDF file: opened, every key of every annotation read through the value
// API and the annotation bridge, the records read as an opened document reads them, and
// the first page with annotations (or the first page) rendered as a small thumbnail.
QString pdf(Bytes bytes);

struct Target {
    const char* name; // folder name under fuzz/seeds and fuzz/regressions
    QString (*run)(Bytes);
};

// Every target, in the order the fuzz command lists them.
std::span<const Target> targets();

} // namespace kestrin::FuzzEntries
