// combineUrl resolves a link found on a page against the page's URL the way a web browser does.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Longest URL the crawl keeps; anything longer is dropped.
inline constexpr std::size_t kMaxCombinedUrlLength = 10239;

// Resolves `reference` against `base`:
// - an empty reference yields the base;
// - an absolute reference ("scheme://...") comes back canonicalised (scheme in lower case,
//   "." and ".." segments removed); a scheme-relative one ("//host/x") takes the base's scheme;
// - a relative reference is resolved with "." and ".." segments removed;
// - unsafe characters (space, '"', '<', '>', '`', '{', '}', control and non-ASCII bytes)
//   before "?" or "#" are percent-encoded; the query and fragment stay as written (only
//   control characters there are encoded, so that no line break can reach a request line);
// - tabs and line breaks inside the reference are dropped, as browsers do, and leading white
//   space is ignored; trailing white space is dropped only when there is no "?" or "#".
// Returns std::nullopt for what cannot be resolved into a "scheme://" URL (mailto:, javascript:,
// a broken authority, a base without "://") and for results over kMaxCombinedUrlLength.
std::optional<std::string> combineUrl(const std::string& base, std::string_view reference);
// The same, appended to `out`, so that one buffer serves link after link; false, with `out` as
// it was, where combineUrl returns nullopt.
bool appendCombinedUrl(std::string& out, const std::string& base, std::string_view reference);

// What of a base combineUrl reads for a reference without a scheme, split once for all the links
// of a page: its "scheme://authority", and the base up to the last "/" of its path (the origin
// when the path has none). Both empty when the base has no "://" or holds a NUL, which could
// not be told from a separator.
struct CombineBase {
    std::string_view origin;
    std::string_view directory;
};
CombineBase combineBaseOf(std::string_view base);

// The part of the base that combineUrl(base, reference) depends on, so that a caller can tell
// two calls with the same result apart from their arguments alone: none (empty) for a reference
// with a scheme, the origin for one that starts with "/", the directory for any other relative
// path. nullopt when the result may depend on more of the base (a reference that is empty or
// starts with "?", "#" or white space) and when the base could not be split.
std::optional<std::string_view> combineBasePart(const CombineBase& base, std::string_view reference);

// The reference as combineUrl reads it: leading white space gone, tabs and line breaks inside
// gone, and trailing white space gone only when there is no query or fragment, whose text must
// stay as written.
std::string cleanReference(std::string_view reference);
