#pragma once

#include "FuzzEntries.h"

#include <cstdio>
#include <cstdlib>

// A broken property is a crash to libFuzzer, so the input is kept and minimised.
inline int runTarget(QString (*entry)(kestrin::FuzzEntries::Bytes), const std::uint8_t* data, std::size_t size) {
    const QString findings = entry({data, size});
    if (!findings.isEmpty()) {
        std::fputs(findings.toUtf8().constData(), stderr);
        std::abort();
    }
    return 0;
}
