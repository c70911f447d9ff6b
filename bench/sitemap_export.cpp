// The XML sitemap of a 1,111,111-page site: split into numbered files under an index, plain
// and gzip-compressed.
//
// Fills a row table with 1,111,111 sitemap pages shaped like a ten-way tree of pages, then
// times the export to plain files and to ".gz" files in a scratch folder. Goal: the plain
// export under 3 s. Exit code 1 when it is missed.
//
//   cmake --preset release && cmake --build --preset release --target bench_sitemap_export
//   build/release/bench/bench_sitemap_export [pages] [folder]
#include "project/xmlsitemap.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

using Clock = std::chrono::steady_clock;

double cpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    auto seconds
        = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Page n of a ten-way tree: its path spells n's digits as folders.
std::string treeUrl(int32_t n)
{
    std::string url = "https://www.example.org/";
    for (const char digit : std::to_string(n)) {
        url += "d";
        url += digit;
        url += '/';
    }
    return url + "index.html";
}

double exportSeconds(const char* label, const XmlSitemapTarget& target, const RowTable& rows, GridLines lines)
{
    const auto start = Clock::now();
    const double cpuStart = cpuSeconds();
    const std::vector<std::string> files = writeXmlSitemap(target, rows, lines);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::uintmax_t bytes = 0;
    for (const std::string& file : files)
        bytes += std::filesystem::file_size(file);
    std::printf("%-6s %zu files (%zu sitemaps + index), %.1f MB on disk: %.3f s wall, %.3f s cpu\n", label,
                files.size(), files.size() - 1, static_cast<double>(bytes) / 1e6, seconds, cpuSeconds() - cpuStart);
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    const int32_t count = argc > 1 ? std::atoi(argv[1]) : 1'111'111;
    const std::filesystem::path folder
        = argc > 2 ? std::filesystem::path(argv[2]) : std::filesystem::temp_directory_path() / "tarnwick-bench-sitemap";
    std::filesystem::create_directories(folder);

    RowTable rows;
    std::vector<int32_t> lines;
    lines.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        ResultRow& row = rows.beginAppend();
        row.url = treeUrl(i);
        row.status = 200;
        row.contentType = "text/html";
        row.lastModified = "2026-12-11";
        row.changeFrequency = "daily";
        row.priority = "0.5";
        lines.push_back(rows.commitAppend());
    }
    std::printf("%d sitemap pages\n", count);

    const std::string base = "https://www.example.org/";
    const double plain
        = exportSeconds("plain", {(folder / "sitemap.xml").string(), base, "2026-12-11", {}}, rows, lines);
    exportSeconds("gzip", {(folder / "sitemap.xml.gz").string(), base, "2026-12-11", {}}, rows, lines);
    std::filesystem::remove_all(folder);
    const bool ok = plain < 3.0;
    std::printf("%s\n", ok ? "goal met (plain export under 3 s)" : "GOAL MISSED (plain export under 3 s)");
    return ok ? 0 : 1;
}
