#pragma once

#include <QString>

// The shared folder of real PDFs written by other programs.
inline QString testDataPath(const char* name) {
    return QStringLiteral(KESTRIN_TESTDATA_DIR "/") + QString::fromUtf8(name);
}
