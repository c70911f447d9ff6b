/*
 * Maps each file kind to its preference key, offers the stored folder as a dialog's start folder
 * only while it is still a directory, and stores the folder of each chosen file, calling the
 * change callback only when the stored value actually differs.
 */
#include "app/dialogfolders.h"

#include <filesystem>
#include <system_error>

DialogFolders::DialogFolders(Preferences& preferences, std::function<void()> changed)
    : m_preferences(preferences)
    , m_changed(std::move(changed))
{}

std::string_view DialogFolders::preferenceKey(FileKind kind)
{
    switch (kind) {
    case FileKind::Report: return "folder.report";
    case FileKind::Sitemap: return "folder.sitemap";
    case FileKind::Csv: return "folder.csv";
    }
    // Reached only for a value outside the enumerators.
    return "folder.report";
}

std::string DialogFolders::startFolder(FileKind kind) const
{
    const auto folder = m_preferences.value(preferenceKey(kind));
    // The error_code overload makes a failing check count as "not a directory" instead of
    // throwing.
    std::error_code ec;
    // A folder deleted or unmounted since would leave the dialog somewhere arbitrary.
    if (!folder || folder->empty() || !std::filesystem::is_directory(*folder, ec))
        return {};
    return *folder;
}

void DialogFolders::remember(FileKind kind, const std::string& chosenFile)
{
    std::error_code ec;
    std::filesystem::path file = std::filesystem::absolute(chosenFile, ec);
    if (ec)
        return;
    // With a working folder of /home/u, "docs/../out/site.xml" becomes "/home/u/out/site.xml",
    // whose parent "/home/u/out" is stored.
    const std::string folder = file.lexically_normal().parent_path().string();
    // An unchanged folder writes nothing and skips the callback.
    if (folder.empty() || m_preferences.value(preferenceKey(kind)) == folder)
        return;
    m_preferences.set(preferenceKey(kind), folder);
    if (m_changed)
        m_changed();
}
