// Feeds arbitrary bytes to the URL-list readers (the start-up list taken from the program folder
// and the line reader every list file goes through) and everything they read to the queue and
// the sets that keep a scan from fetching a URL twice.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "base/asciitext.h"
#include "base/textlines.h"
#include "crawl/urllists.h"
#include "project/handoff.h"
#include "tests/fuzz/fuzzsupport.h"

namespace {

std::string asciiUpper(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

// Every reader of a list sees the same lines, and writing them back gives the normalised text.
std::vector<std::string> readLines(std::string_view text)
{
    const FuzzFolder& folder = FuzzFolder::instance();
    folder.holdOnly("list.txt", text);
    const std::vector<std::string> lines = loadListFromFile(folder.path() / "list.txt");
    const std::vector<std::string_view> views = splitLines(text);
    FUZZ_CHECK(std::equal(lines.begin(), lines.end(), views.begin(), views.end()));
    for (const std::string& line : lines)
        FUZZ_CHECK(line.find_first_of("\r\n") == std::string::npos);
    FUZZ_CHECK(joinLines(lines) == normalizeLineEnds(text));
    return lines;
}

void checkQueue(UrlQueue& queue, const std::vector<std::string>& offered, std::uint32_t seed)
{
    std::set<std::string> distinct;
    for (const std::string& url : offered)
        distinct.insert(asciiLower(url));
    FUZZ_CHECK(queue.size() == distinct.size());
    for (const std::string& url : offered) {
        FUZZ_CHECK(queue.contains(url) && queue.contains(asciiUpper(url)));
        FUZZ_CHECK(!queue.add(asciiUpper(url)));
    }
    const std::vector<std::string> sorted = queue.entries();
    for (std::size_t i = 1; i < sorted.size(); ++i)
        FUZZ_CHECK(asciiLower(sorted[i - 1]) < asciiLower(sorted[i]));

    queue.shuffle(seed);
    std::vector<std::string> shuffled = queue.entries();
    FUZZ_CHECK(queue.size() == sorted.size());
    for (const std::string& url : offered)
        FUZZ_CHECK(!queue.add(url));
    const std::vector<std::string> order = shuffled;
    std::sort(shuffled.begin(), shuffled.end(), CaseLess{});
    FUZZ_CHECK(shuffled == sorted);
    for (const std::string& expected : order) {
        FUZZ_CHECK(queue.front() == expected);
        FUZZ_CHECK(queue.take() == expected);
    }
    FUZZ_CHECK(queue.empty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    std::uint32_t seed = 0;
    for (std::size_t i = 0; i < 4; ++i)
        seed = seed << 8 | data[i];
    const std::string_view text = fuzzText(data + 4, size - 4);

    const std::vector<std::string> lines = readLines(text);

    // The start-up list: every non-empty line offered once, and the file gone afterwards.
    const FuzzFolder& folder = FuzzFolder::instance();
    folder.holdOnly(kHandOffFileName, text);
    UrlQueue queue;
    UrlSet seen;
    std::set<std::string> folded;
    std::vector<std::string> offered;
    const HandOffResult taken = takeHandOffFile(folder.path().string(), [&](const std::string& url) {
        offered.push_back(url);
        const bool fresh = folded.insert(asciiLower(url)).second;
        FUZZ_CHECK(queue.add(url) == fresh);
        FUZZ_CHECK(seen.add(url) == fresh);
        FUZZ_CHECK(seen.contains(asciiUpper(url)) && seen.size() == folded.size());
    });
    FUZZ_CHECK(taken.status == HandOffStatus::Taken);
    FUZZ_CHECK(!std::filesystem::exists(folder.path() / kHandOffFileName));
    const auto nonEmpty = std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return !l.empty(); });
    FUZZ_CHECK(taken.entries == nonEmpty && offered.size() == static_cast<std::size_t>(nonEmpty));
    checkQueue(queue, offered, seed);

    // Redirect hops ride in the queue as "URL, character 1, chain id".
    for (const std::string& url : offered) {
        if (url.find('\x01') != std::string::npos) {
            (void)splitQueueEntry(url);
            continue;
        }
        const auto chainId = static_cast<std::int32_t>(seed % 2'000'000'001u);
        const QueueEntry hop = splitQueueEntry(makeHopEntry(url, chainId));
        FUZZ_CHECK(hop.url == url && hop.isHop && hop.chainId == chainId);
        const QueueEntry plain = splitQueueEntry(url);
        FUZZ_CHECK(plain.url == url && !plain.isHop);
    }
    return 0;
}
