#pragma once

#include "tools/Gearbin.h"

#include <QString>

namespace kestrin {

// The file that keeps the saved tool presets: $XDG_DATA_HOME/Kestrin/gearbin.json (the temporary
// folder stands in when there is no data folder).
//
// Creating the store makes the folder and, while no file exists there, copies in the former
// program's OstrelMac/gearbin.json from the same base folder (the former file stays). Reading
// gives the built-in presets when the file is missing, unreadable or does not decode. Writing is
// atomic and its failures are ignored: the presets in memory stay as they are.
//
// A file that exists but could not be read or decoded (a newer version, a hand edit) is never
// lost: before it is first overwritten, its bytes are copied to gearbin.json.bak (or .bak.2,
// .bak.3 … when that is taken); when that copy fails, the file is not overwritten.
//
// Main thread only.
class GearbinStore {
  public:
    GearbinStore();

    QString filePath() const { return m_filePath; }

    ostrel::Gearbin load();
    void save(const ostrel::Gearbin& gearbin);

  private:
    bool keepUnreadableFile();

    QString m_filePath;
    // The file at filePath could not be read or decoded and has not been kept yet.
    bool m_mustKeepFile = false;
};

} // namespace kestrin
