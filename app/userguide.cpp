/*
 * Looks for the user guide beside an installed program first, then in the source tree, and returns
 * the first candidate that is a regular file.
 */
#include "app/userguide.h"

#include <system_error>

std::optional<std::filesystem::path> findUserGuide(const std::filesystem::path& executableFolder,
                                                   const std::filesystem::path& sourceDocsFolder)
{
    const std::filesystem::path candidates[] = {
        executableFolder / ".." / "share" / "doc" / "tarnwick" / kUserGuideFileName,
        sourceDocsFolder / kUserGuideFileName,
    };
    for (const std::filesystem::path& candidate : candidates) {
        std::error_code ec;
        // The error_code overload does not throw, so an unreadable path only counts as not found.
        if (!candidate.parent_path().empty() && std::filesystem::is_regular_file(candidate, ec))
            return candidate.lexically_normal();
    }
    return std::nullopt;
}

std::filesystem::path sourceDocsFolder()
{
    return TARNWICK_SOURCE_DOCS_DIR;
}
