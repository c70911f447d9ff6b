#include "project/gzipfile.h"

#include "base/asciitext.h"

#include <cerrno>

namespace {

constexpr std::size_t kChunkBytes = 256 * 1024;
// Sitemaps are long runs of near-identical lines: the fastest level already shrinks them about
// ten times, and the higher ones cost several times the CPU for a few percent more.
constexpr int kCompressionLevel = Z_BEST_SPEED;
constexpr int kGzipWindowBits = 15 + 16; // +16: a gzip header and trailer instead of zlib's

} // namespace

bool isGzipName(std::string_view fileName)
{
    return fileName.size() >= 3 && equalsNoCase(fileName.substr(fileName.size() - 3), ".gz");
}

GzipFile::GzipFile(const std::filesystem::path& path)
    : m_path(path)
    , m_file(path)
{
    if (deflateInit2(&m_stream, kCompressionLevel, Z_DEFLATED, kGzipWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw FileError(cannotCreateFileMessage(m_path, ENOMEM));
    m_input.reserve(kChunkBytes);
    m_output.resize(kChunkBytes);
}

GzipFile::~GzipFile()
{
    deflateEnd(&m_stream);
}

void GzipFile::append(std::string_view bytes)
{
    if (m_input.size() + bytes.size() > kChunkBytes)
        deflateInput(Z_NO_FLUSH);
    if (bytes.size() > kChunkBytes) {
        m_input.assign(bytes);
        deflateInput(Z_NO_FLUSH);
        return;
    }
    m_input.append(bytes);
}

void GzipFile::push_back(char c)
{
    if (m_input.size() == kChunkBytes)
        deflateInput(Z_NO_FLUSH);
    m_input.push_back(c);
}

void GzipFile::commit()
{
    deflateInput(Z_FINISH);
    m_file.commit();
}

void GzipFile::deflateInput(int flush)
{
    m_stream.next_in = reinterpret_cast<Bytef*>(m_input.data());
    m_stream.avail_in = static_cast<uInt>(m_input.size());
    int result = Z_OK;
    do {
        m_stream.next_out = reinterpret_cast<Bytef*>(m_output.data());
        m_stream.avail_out = static_cast<uInt>(m_output.size());
        result = deflate(&m_stream, flush);
        if (result == Z_STREAM_ERROR)
            throw FileError(cannotCreateFileMessage(m_path, EIO));
        m_file.append(std::string_view(m_output.data(), m_output.size() - m_stream.avail_out));
    } while (m_stream.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
    m_input.clear();
}
