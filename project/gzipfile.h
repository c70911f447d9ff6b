// GzipFile: an AtomicFile whose bytes are gzip-compressed on their way to the disk, for
// sitemaps saved under a ".gz" name. It has the same append/push_back/commit shape as
// AtomicFile, so one writer template serves both.
#pragma once

#include "base/atomicfile.h"

#include <zlib.h>

#include <filesystem>
#include <string>
#include <string_view>

class GzipFile {
public:
    explicit GzipFile(const std::filesystem::path& path);
    ~GzipFile();
    GzipFile(const GzipFile&) = delete;
    GzipFile& operator=(const GzipFile&) = delete;

    void append(std::string_view bytes);
    void push_back(char c);
    void commit();

private:
    void deflateInput(int flush);

    std::filesystem::path m_path;
    AtomicFile m_file;
    z_stream m_stream{};
    std::string m_input;
    std::string m_output;
};

// True when the name ends in ".gz" (any letter case).
bool isGzipName(std::string_view fileName);
