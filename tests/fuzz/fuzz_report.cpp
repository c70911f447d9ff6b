// Feeds arbitrary bytes to the report reader. Whatever it loads must come back unchanged when
// written and read again, and the screen hooks must see every loaded row exactly once.

#include <cstddef>
#include <cstdint>
#include <numeric>
#include <vector>

#include "crawl/rowtable.h"
#include "project/reportfile.h"
#include "tests/fuzz/fuzzsupport.h"

namespace {

// Loads one report text in its constructor and keeps what the reader and its two hooks produced;
// complete is set only when loadReportText returns without throwing.
struct Loaded {
    RowTable rows;
    ReportValues values;
    ProjectSettings settings;
    int beforeRowsCalls = 0;
    std::vector<int32_t> lines;
    bool complete = false;

    explicit Loaded(std::string_view text)
    {
        // The first hook only counts its calls; the second records each row index in the order it
        // is reported.
        const ReportLoadHooks hooks{[this] { ++beforeRowsCalls; }, [this](int32_t row) { lines.push_back(row); }};
        try {
            FUZZ_CHECK(loadReportText(text, rows, values, settings, hooks) == rows.rowCount());
            complete = true;
        } catch (const ReportError&) {
            // The rows read before the faulty one stay loaded.
        }
        // Checked after the catch, so a load that stops on a faulty row must still have called the
        // first hook exactly once and reported every row it kept.
        FUZZ_CHECK(beforeRowsCalls == 1);
        // The reported indices must be 0 to rowCount - 1 in order: three kept rows give {0, 1, 2}.
        std::vector<int32_t> expected(static_cast<size_t>(rows.rowCount()));
        std::iota(expected.begin(), expected.end(), 0);
        FUZZ_CHECK(lines == expected);
    }
};

bool sameRow(const ResultRow& a, const ResultRow& b)
{
    return a.url == b.url && a.title == b.title && a.contentType == b.contentType && a.status == b.status
        && a.reason == b.reason && a.redirectedTo == b.redirectedTo && a.lastModified == b.lastModified
        && a.changeFrequency == b.changeFrequency && a.priority == b.priority
        && a.serverLastModified == b.serverLastModified && a.leftOutReason == b.leftOutReason;
}

// Compares only the five settings this round trip checks; any other field may differ between the
// two loads.
bool sameRestoredSettings(const ProjectSettings& a, const ProjectSettings& b)
{
    return a.connectionsIndex == b.connectionsIndex && a.exclusions == b.exclusions && a.exclusionsOn == b.exclusionsOn
        && a.maxLength == b.maxLength && a.maxLengthOn == b.maxLengthOn;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Only a fully loaded report is written and read back, since a partial load has nothing the
    // writer is required to reproduce.
    const Loaded first(fuzzText(data, size));
    if (!first.complete)
        return 0;
    // The row order passed to the writer is the one the hooks recorded, here 0 to n - 1.
    const std::string written = buildReportText(first.rows, first.lines, first.values, first.settings);
    const Loaded second(written);
    // Whatever the writer produces must load without an error.
    FUZZ_CHECK(second.complete);
    FUZZ_CHECK(second.rows.rowCount() == first.rows.rowCount());
    for (int32_t i = 0; i < first.rows.rowCount(); ++i)
        FUZZ_CHECK(sameRow(first.rows[i], second.rows[i]));
    FUZZ_CHECK(second.values.startUrl == first.values.startUrl);
    FUZZ_CHECK(second.values.pagesInSitemap == first.values.pagesInSitemap);
    FUZZ_CHECK(sameRestoredSettings(second.settings, first.settings));
    return 0;
}
