#pragma once

#include "FuzzEntries.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

// Markups are drawn with fonts, which need an application object; one for the whole run.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QGuiApplication application(argc, argv);
    return 0;
}

// A broken property is a crash to libFuzzer, so the input is kept and minimised.
inline int runTarget(QString (*entry)(kestrin::FuzzEntries::Bytes), const std::uint8_t* data, std::size_t size) {
    const QString findings = entry({data, size});
    // What the program's event loop does between two events: Qt trims its font cache on a
    // timer, and every new font size or family an input asks for is another entry in it.
    QCoreApplication::processEvents();
    if (!findings.isEmpty()) {
        std::fputs(findings.toUtf8().constData(), stderr);
        std::abort();
    }
    return 0;
}
