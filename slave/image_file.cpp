#include "slave/image_file.h"

#include "platform/paths.h"
#include "slave/intel_hex.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <exception>
#include <memory>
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

// The contents go to a file beside the real one, which they replace only once they are complete.
bool ReplaceFile(std::string_view path, std::string_view contents)
{
    static std::atomic<unsigned> drafts = 0;
    const std::string draft = std::string(path) + '.' + std::to_string(++drafts) + ".part";
    const std::string nativeDraft = platform::ToNativePath(draft);

    File file(std::fopen(nativeDraft.c_str(), "wb"));
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(contents.data(), 1, contents.size(), file.get()) == contents.size();
    const bool closed = std::fclose(file.release()) == 0;
    if (written && closed && platform::RenameOver(draft, path))
        return true;
    std::remove(nativeDraft.c_str());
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
