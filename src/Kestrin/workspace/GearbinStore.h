#pragma once

#include "tools/Gearbin.h"

#include <QString>

#include <optional>

namespace kestrin {

// The file that keeps the saved tool presets: $XDG_DATA_HOME/Kestrin/gearbin.json (the temporary
// folder stands in when there is no data folder).
//
// Creating the store makes the folder and, while no file exists there, copies in the former
// program's OstrelMac/gearbin.json from the same base folder (the former file stays). Reading
// gives the built-in presets when the file is missing, unreadable or does not decode. Writing is
// atomic and its failures are ignored: the presets in memory stay as they are.
//
// A file that exists but could not be read or decoded (a hand edit, a cut-off write) is never
// lost: as it is read, its bytes are copied to gearbin.json.bak (or .bak.2, .bak.3 … when that
// is taken, unless one of those already holds the same bytes) and the log says so; when that
// copy fails, the file is not overwritten. Presets of kinds this version does not know are read
// aside and written back untouched. Restoring the defaults keeps the file it
// replaces the same way.
//
// Main thread only.
class GearbinStore {
  public:
    GearbinStore();

    QString filePath() const { return m_filePath; }

    ostrel::Gearbin load();
    void save(const ostrel::Gearbin& gearbin);
    // The same, keeping the file it replaces as a backup by the rule for unreadable files.
    void saveKeepingBackup(const ostrel::Gearbin& gearbin);

    // Where the file the last load could not read is kept: its copy, or the file itself when it
    // could not be copied. Absent when it was read (or there was none).
    std::optional<QString> unreadableKeptAs() const { return m_unreadableKeptAs; }

  private:
    std::optional<QString> keepUnreadableFile();

    QString m_filePath;
    // The file at filePath must be kept before it is overwritten: it could not be read or
    // decoded, or a restore replaces it, and it has not been kept yet.
    bool m_mustKeepFile = false;
    std::optional<QString> m_unreadableKeptAs;
};

} // namespace kestrin
