#include "slave/image_file.h"

#include "platform/paths.h"
#include "slave/intel_hex.h"

#include <array>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <exception>
#include <memory>
#include <random>
#include <string>

namespace ravo
{
namespace
{

struct FileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

constexpr int kDraftAttempts = 8;

// A name beside the real file that nobody else is likely to use: random for each process, and then counted.
std::string DraftPath(std::string_view path)
{
    static const uint64_t seed = []
    {
        try
        {
            std::random_device device;
            return uint64_t{device()} << 32 | device();
        }
        catch (const std::exception&)
        {
            return uint64_t{0};
        }
    }();
    static std::atomic<uint64_t> count = 0;

    // splitmix64, so that the names of one process do not follow each other.
    uint64_t bits = seed + ++count * 0x9E3779B97F4A7C15;
    bits = (bits ^ bits >> 30) * 0xBF58476D1CE4E5B9;
    bits = (bits ^ bits >> 27) * 0x94D049BB133111EB;
    std::array<char, 16> hex{};
    char* end = std::to_chars(hex.data(), hex.data() + hex.size(), bits ^ bits >> 31, 16).ptr;
    return std::string(path) + '.' + std::string(hex.data(), end) + ".part";
}

// The contents go to a draft beside the real file, which they replace only once they are complete. A draft is
// only ever a file made anew, so that no file of the user's is written over or taken away.
bool ReplaceFile(std::string_view path, std::string_view contents)
{
    std::string draft;
    File file;
    for (int attempt = 0; attempt < kDraftAttempts && file == nullptr; ++attempt)
    {
        draft = DraftPath(path);
        file.reset(platform::CreateNewFile(draft));
    }
    if (file == nullptr)
        return false;

    const bool written = std::fwrite(contents.data(), 1, contents.size(), file.get()) == contents.size();
    const bool flushed = std::fflush(file.get()) == 0;
    const bool closed = std::fclose(file.release()) == 0;
    if (written && flushed && closed && platform::RenameOver(draft, path))
        return true;
    std::remove(platform::ToNativePath(draft).c_str());
    return false;
}

} // namespace

std::optional<std::vector<uint8_t>> _ecSlv_ReadBinFile(std::string_view path) noexcept
try
{
    const File file(std::fopen(platform::ToNativePath(path).c_str(), "rb"));
    if (file == nullptr)
        return std::nullopt;

    std::vector<uint8_t> contents;
    std::array<uint8_t, 4096> piece{};
    static_assert(kMaxFileBytes % piece.size() == 0);
    for (size_t count = piece.size(); count == piece.size() && contents.size() < kMaxFileBytes;)
    {
        count = std::fread(piece.data(), 1, piece.size(), file.get());
        contents.insert(contents.end(), piece.data(), piece.data() + count);
    }
    if (std::ferror(file.get()) != 0)
        return std::nullopt;
    return contents;
}
catch (const std::exception&)
{
    return std::nullopt;
}

std::optional<EepromImage> _ecSlv_ReadHexFile(std::string_view path) noexcept
try
{
    // A text that was cut off would lose its last records without a sign.
    const auto contents = _ecSlv_ReadBinFile(path);
    if (!contents || contents->size() == kMaxFileBytes)
        return std::nullopt;

    auto parsed = ParseIntelHex(TextOf(*contents));
    if (const auto* fault = std::get_if<HexFault>(&parsed))
    {
        std::printf(*fault == HexFault::Checksum ? "Invalid checksum.\n" : "Invalid Intel Hex format.\n");
        return std::nullopt;
    }
    return std::get<EepromImage>(std::move(parsed));
}
catch (const std::exception&)
{
    return std::nullopt;
}

bool _ecSlv_WriteBinFile(std::string_view path, ConstBytes image) noexcept
try
{
    return ReplaceFile(path, TextOf(image));
}
catch (const std::exception&)
{
    return false;
}

bool _ecSlv_WriteHexFile(std::string_view path, ConstBytes image) noexcept
try
{
    return ReplaceFile(path, FormatIntelHex(image));
}
catch (const std::exception&)
{
    return false;
}

} // namespace ravo
