/*
 * Helpers that turn the menu commands' filter strings into the toolkit's form and give a chosen
 * file name a default extension.
 */
#include "app/userprompts.h"

std::string toolkitFilter(const std::string& filter)
{
    // Pairs of "description|patterns", several pairs joined by '|'.
    std::string result;
    size_t pos = 0;
    while (pos < filter.size()) {
        const size_t bar = filter.find('|', pos);
        // Example: "Tarnwick file|*.sitemap|All|*" gives "Tarnwick file (*.sitemap);;All (*)". A
        // last piece with no '|' is appended as it stands.
        if (bar == std::string::npos) {
            result += filter.substr(pos);
            break;
        }
        size_t next = filter.find('|', bar + 1);
        if (next == std::string::npos)
            next = filter.size();
        if (!result.empty())
            result += ";;";
        result += filter.substr(pos, bar - pos) + " (" + filter.substr(bar + 1, next - bar - 1) + ")";
        pos = next + 1;
    }
    return result;
}

std::string filterExtension(const std::string& patterns)
{
    // The first pattern ends at a space or ';': "*.xml.gz;*.xml" gives "xml.gz", while "*" is
    // shorter than three characters and gives nothing.
    const std::string first = patterns.substr(0, patterns.find_first_of(" ;"));
    return first.size() > 2 && first.compare(0, 2, "*.") == 0 ? first.substr(2) : std::string();
}

std::string withDefaultExtension(const std::string& path, const std::string& extension)
{
    if (extension.empty())
        return path;
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // A dot counts only after the last slash and not right after it. So "/home/x/.hidden" and
    // "/a.b/report" get the extension, and "/home/x/r.xml" does not.
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    return hasExtension ? path : path + "." + extension;
}
