#include "slave/eeprom_transfer.h"

#include "slave/held_eeprom.h"
#include "slave/image_file.h"
#include "stack/os.h"
#include "stack/sii.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <exception>

namespace ravo
{
namespace
{

// Word addresses, beside those of stack/sii.h.
constexpr uint16_t kSiiPdiControl = 0x00;
constexpr uint16_t kSiiPdiConfig = 0x01;
constexpr uint16_t kSiiAlias = 0x04;
constexpr uint16_t kSiiChecksum = 0x07;
constexpr uint16_t kSiiSerialNumber = 0x0E;
constexpr uint16_t kSiiSize = 0x3E; // in kilobits, less one
constexpr uint16_t kSiiVersion = 0x3F;

constexpr size_t kHeaderBytes = 2 * kSiiCategories;
constexpr size_t kBytesPerKilobit = 128;
constexpr size_t kWordsPerDot = 100;

unsigned WordAt(ConstBytes image, uint16_t word)
{
    return LoadLe<uint16_t>(image, 2 * word);
}

size_t StatedSize(ConstBytes header)
{
    return std::min((WordAt(header, kSiiSize) + 1) * kBytesPerKilobit, kEepromBytes);
}

void PrintIdentity(ConstBytes image)
{
    std::printf(" Vendor ID        : %8.8X\n", LoadLe<uint32_t>(image, 2 * kSiiVendorId));
    std::printf(" Product Code     : %8.8X\n", LoadLe<uint32_t>(image, 2 * kSiiProductCode));
    std::printf(" Revision Number  : %8.8X\n", LoadLe<uint32_t>(image, 2 * kSiiRevision));
    std::printf(" Serial Number    : %8.8X\n", LoadLe<uint32_t>(image, 2 * kSiiSerialNumber));
}

void PrintHeader(uint16_t slave, ConstBytes header)
{
    std::printf("Slave %d data\n", slave);
    std::printf(" PDI Control      : %4.4X\n", WordAt(header, kSiiPdiControl));
    std::printf(" PDI Config       : %4.4X\n", WordAt(header, kSiiPdiConfig));
    std::printf(" Config Alias     : %4.4X\n", WordAt(header, kSiiAlias));
    std::printf(" Checksum         : %4.4X\n", WordAt(header, kSiiChecksum));
    PrintIdentity(header);
    std::printf(" Mailbox Protocol : %4.4X\n", WordAt(header, kSiiMailboxProtocols));
    std::printf(" Size             : %4.4X = %d bytes\n", WordAt(header, kSiiSize),
                static_cast<int>(StatedSize(header)));
    std::printf(" Version          : %4.4X\n", WordAt(header, kSiiVersion));
}

long MillisecondsSince(const EcTime& start)
{
    const EcTime time = ec_os_time_diff(start, ec_os_current_time());
    return static_cast<long>(time.seconds) * 1000 + static_cast<long>(time.microseconds / 1000);
}

void PrintProgress(const char* text)
{
    std::printf("%s", text);
    std::fflush(stdout);
}

int32_t Fail(const char* text, int32_t error)
{
    std::printf("%s", text);
    return error;
}

void HandOver(Bytes copy, ConstBytes image)
{
    std::fill(copy.begin(), copy.end(), 0);
    CopyBytes(copy, image);
}

// The header says how much follows it.
std::optional<std::vector<uint8_t>> _ecSlv_ReadEepromToBuf(uint16_t slave)
{
    const HeldEeprom eeprom(slave, kTimeoutRegister);
    std::vector<uint8_t> image(kHeaderBytes);
    if (!eeprom.Read(0, image))
    {
        std::printf("Error eeprom read first 128 bytes.\n");
        return std::nullopt;
    }
    PrintHeader(slave, image);

    image.resize(StatedSize(image));
    if (!eeprom.Read(kSiiCategories, Slice(Bytes(image), kHeaderBytes)))
    {
        std::printf("Error eeprom read.\n");
        return std::nullopt;
    }
    return image;
}

// The EEPROM takes only whole words, so a byte that the image lacks is read first.
bool WriteCoveredBytes(const HeldEeprom& eeprom, const EepromImage& image, size_t word)
{
    std::array<uint8_t, 2> bytes{};
    if (image.Covers(2 * word) != image.Covers(2 * word + 1) && !eeprom.Read(word, bytes))
        return false;
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        if (image.Covers(2 * word + i))
            bytes[i] = image.Contents()[2 * word + i];
    }
    return eeprom.Write(word, LoadLe<uint16_t>(bytes));
}

bool _ecSlv_WriteEepromFromBuf(uint16_t slave, const EepromImage& image)
{
    const size_t size = image.Contents().size();
    if (size > kEepromBytes)
        return false;

    const HeldEeprom eeprom(slave, kTimeoutRegister);
    size_t written = 0;
    for (size_t word = 0; 2 * word < size; ++word)
    {
        if (!image.Covers(2 * word) && !image.Covers(2 * word + 1))
            continue;
        if (!WriteCoveredBytes(eeprom, image, word))
            return false;
        if (++written % kWordsPerDot == 0)
            PrintProgress(".");
    }
    return true;
}

// Empty when the file cannot be used.
EepromImage ReadImageFile(ImageFormat format, std::string_view path)
{
    if (format == ImageFormat::IntelHex)
        return _ecSlv_ReadHexFile(path).value_or(EepromImage{});
    EepromImage image;
    if (const auto contents = _ecSlv_ReadBinFile(path))
        image.Put(0, *contents);
    return image;
}

} // namespace

int32_t SaveEeprom(uint16_t slave, ImageFormat format, std::string_view path, Bytes copy) noexcept
try
{
    const EcTime start = ec_os_current_time();
    const auto image = _ecSlv_ReadEepromToBuf(slave);
    if (!image)
        return RAVO_ERR_EEPROM_READ;
    const long readTime = MillisecondsSince(start);

    const bool saved =
        (format == ImageFormat::IntelHex ? _ecSlv_WriteHexFile : _ecSlv_WriteBinFile)(path, *image);
    std::printf("\nTotal EEPROM read time :%ldms\n", readTime);
    if (!saved)
        return Fail("Error eeprom file output, abort.\n", RAVO_ERR_IMAGE_FILE);
    HandOver(copy, *image);
    return RAVO_OK;
}
catch (const std::exception&)
{
    return RAVO_ERR_EEPROM_READ;
}

int32_t LoadEeprom(uint16_t slave, ImageFormat format, std::string_view path, Bytes copy) noexcept
try
{
    const EepromImage image = ReadImageFile(format, path);
    if (image.Contents().empty())
        return Fail("Error eeprom file input, abort.\n", RAVO_ERR_IMAGE_FILE);
    std::printf("Slave %d\n", slave);
    PrintIdentity(image.Contents());
    PrintProgress("Busy");

    const EcTime start = ec_os_current_time();
    const bool written = _ecSlv_WriteEepromFromBuf(slave, image);
    std::printf("\nTotal EEPROM write time :%ldms\n", MillisecondsSince(start));
    if (!written)
        return Fail("Error eeprom write.\n", RAVO_ERR_EEPROM_WRITE);
    HandOver(copy, image.Contents());
    return RAVO_OK;
}
catch (const std::exception&)
{
    return RAVO_ERR_IMAGE_FILE;
}

} // namespace ravo
