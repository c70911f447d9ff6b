// What the fuzz targets share: a check that names the broken property before aborting, the
// input's first byte as a choice, and a private folder for readers that only take a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

// Not assert(): the fuzz preset builds with NDEBUG, and a broken property must still stop the run.
#define FUZZ_CHECK(condition)                                                                                          \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition);                      \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (false)

// The same, naming the text the property was checked on.
#define FUZZ_CHECK_ON(condition, text)                                                                                 \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            const std::string shown_(text);                                                                            \
            std::fprintf(stderr, "%s:%d: property broken: %s on \"%.*s\"\n", __FILE__, __LINE__, #condition,           \
                         static_cast<int>(shown_.size()), shown_.c_str());                                             \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (false)

inline std::string_view fuzzText(const std::uint8_t* data, std::size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

// One folder for the whole run, in memory where the system offers it; removed at exit.
class FuzzFolder {
public:
    static FuzzFolder& instance()
    {
        static FuzzFolder folder;
        return folder;
    }

    const std::filesystem::path& path() const { return m_path; }

    // Replaces the folder's content with one file of the given bytes.
    void holdOnly(std::string_view name, std::string_view bytes) const
    {
        clear();
        std::ofstream(m_path / name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    void clear() const
    {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(m_path, ec))
            std::filesystem::remove_all(entry.path(), ec);
    }

    ~FuzzFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    FuzzFolder(const FuzzFolder&) = delete;
    FuzzFolder& operator=(const FuzzFolder&) = delete;

private:
    FuzzFolder()
    {
        std::error_code ec;
        const std::filesystem::path shm = "/dev/shm";
        const std::filesystem::path root
            = std::filesystem::is_directory(shm, ec) ? shm : std::filesystem::temp_directory_path();
        std::string pattern = (root / "tarnwick-fuzz.XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        m_path = pattern;
    }

    std::filesystem::path m_path;
};
