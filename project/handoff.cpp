/*
 * Reads the start-up URL file from a folder, passes each non-empty line to the caller's insert
 * callback, then deletes the file; read and delete problems are returned as a status and message
 * rather than thrown.
 */
#include "project/handoff.h"

#include "base/readfile.h"
#include "base/textlines.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

HandOffResult takeHandOffFile(const std::string& folder, const std::function<void(const std::string&)>& insert)
{
    HandOffResult result;
    const std::string path = (std::filesystem::path(folder) / kHandOffFileName).string();
    std::error_code ec;
    // A missing or non-regular file, or a failed check, returns NoFile with zero entries.
    if (!std::filesystem::is_regular_file(path, ec))
        return result;

    std::string text;
    try {
        text = readWholeFile(path);
    } catch (const FileError& error) {
        // Left in place: the list is not lost, and the next start tries again.
        result.status = HandOffStatus::Unreadable;
        result.problem = error.what();
        return result;
    }

    for (const std::string_view line : splitLines(text)) {
        if (line.empty())
            continue;
        insert(std::string(line));
        ++result.entries;
    }

    result.status = HandOffStatus::Taken;
    // remove returns false without an error code when the file is already gone, so the ENOENT text
    // stands in as the reason.
    if (!std::filesystem::remove(path, ec) || ec) {
        result.status = HandOffStatus::TakenKept;
        result.problem = ec ? ec.message() : std::string(std::strerror(ENOENT));
    }
    return result;
}
