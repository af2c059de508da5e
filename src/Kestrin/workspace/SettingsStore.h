#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QSettings;

namespace kestrin {

// Keys that carry the type their value is read and written as.
struct StringSetting {
    const char* key;
};
struct StringListSetting {
    const char* key;
};
struct NumberSetting {
    const char* key;
};
struct FlagSetting {
    const char* key;
};

// Every setting kept between runs. Panel and tile-mode values are the raw names of their
// cases; the workspace decides what they mean.
namespace Settings {
inline constexpr StringSetting authorName{"kestrin.authorName"};
inline constexpr StringSetting formerAuthorName{"ostrelMac.authorName"};
inline constexpr StringListSetting recentFiles{"kestrin.recentFiles"};
inline constexpr StringListSetting formerRecentFiles{"ostrelMac.recentFiles"};
inline constexpr StringListSetting recentColors{"kestrin.recentColors"};
inline constexpr StringListSetting openSessionPaths{"kestrin.openSessionURLs"};
inline constexpr StringSetting tileMode{"kestrin.tileMode"};
inline constexpr StringSetting leftPanel{"kestrin.leftPanel"};
inline constexpr StringSetting rightPanel{"kestrin.rightPanel"};
inline constexpr StringSetting bottomPanel{"kestrin.bottomPanel"};
inline constexpr FlagSetting leftPanelCollapsed{"kestrin.leftPanelCollapsed"};
inline constexpr FlagSetting rightPanelCollapsed{"kestrin.rightPanelCollapsed"};
inline constexpr FlagSetting bottomPanelCollapsed{"kestrin.bottomPanelCollapsed"};
inline constexpr StringSetting lastLeftPanel{"kestrin.lastLeftPanel"};
inline constexpr StringSetting lastRightPanel{"kestrin.lastRightPanel"};
inline constexpr StringSetting lastBottomPanel{"kestrin.lastBottomPanel"};
inline constexpr NumberSetting leftPanelWidth{"kestrin.leftPanelWidth"};
inline constexpr NumberSetting rightPanelWidth{"kestrin.rightPanelWidth"};
inline constexpr NumberSetting bottomPanelHeight{"kestrin.bottomPanelHeight"};
inline constexpr NumberSetting thumbnailWidth{"kestrin.thumbnailWidth"};
// The folder of the file last chosen in an open or save panel.
inline constexpr StringSetting lastPanelFolder{"kestrin.lastPanelFolder"};
// The document window's size, position and maximised state, as Qt saves them, in Base64.
inline constexpr StringSetting windowGeometry{"kestrin.windowGeometry"};
} // namespace Settings

// The settings file, read and written by type.
//
// INI keeps no types: every value comes back as text. So a value is read as the type its key
// names and answers absent when it does not read as that type (a hand edit, a file from an older
// program): a number is any text that reads as a double other than NaN; a flag is set only by a
// Boolean true or the text "true"; a string list is kept as one JSON array of strings, because
// INI's own lists lose empty lists, one-element lists and elements with commas.
//
// Main thread only. Writes land in the file at the latest when the store is destroyed or
// sync() runs; failures are not reported.
class SettingsStore {
  public:
    // The user's file, ~/.config/Kestrin/Kestrin.ini ($XDG_CONFIG_HOME when set).
    SettingsStore();
    // Any INI file, for tests.
    explicit SettingsStore(const QString& iniPath);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    std::optional<QString> value(StringSetting setting) const;
    std::optional<QStringList> value(StringListSetting setting) const;
    std::optional<double> value(NumberSetting setting) const;
    // A Boolean true; absent, false and anything else read as false.
    bool value(FlagSetting setting) const;

    void setValue(StringSetting setting, const QString& value);
    void setValue(StringListSetting setting, const QStringList& value);
    void setValue(NumberSetting setting, double value);
    void setValue(FlagSetting setting, bool value);

    // Writes pending changes to the file now.
    void sync();

  private:
    std::unique_ptr<QSettings> m_settings;
};

} // namespace kestrin
