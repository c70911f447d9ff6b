// The folder each kind of file dialog starts in: the one the user last chose a file of that kind
// in, remembered in the preferences ("folder.report", "folder.sitemap", "folder.csv").
#pragma once

#include "settings/preferences.h"

#include <functional>
#include <string>
#include <string_view>

enum class FileKind {
    Report,  // "Open Report", "Save Report"
    Sitemap, // the four "Save Sitemap" entries
    Csv,     // "Save as CSV file"
};

class DialogFolders {
public:
    // `changed` runs after every change, so that the caller can store the preferences.
    DialogFolders(Preferences& preferences, std::function<void()> changed);

    // The remembered folder while it still exists; empty otherwise.
    std::string startFolder(FileKind kind) const;
    // Remembers the folder of a file the user chose in a dialog of that kind.
    void remember(FileKind kind, const std::string& chosenFile);

    static std::string_view preferenceKey(FileKind kind);

private:
    Preferences& m_preferences;
    std::function<void()> m_changed;
};
