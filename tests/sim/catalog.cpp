/*
 * Builds ready-made devices as plain values: a function either fills a Device itself or takes one
 * from IoModule and changes it through With calls and assignments. Process data comes from two
 * helpers, one that cuts a number of bits into entries and one that looks up CiA 402 objects in a
 * table. IoModule and ServoDrive derive the product code from that process data. Nothing here
 * keeps state between calls.
 */
#include "tests/sim/catalog.h"

#include <array>
#include <stdexcept>

namespace sim
{
namespace
{

constexpr uint16_t kFirstRxPdo = 0x1600;
constexpr uint16_t kFirstTxPdo = 0x1A00;

constexpr uint8_t kInteger8 = 0x02;
constexpr uint8_t kInteger16 = 0x03;
constexpr uint8_t kInteger32 = 0x04;

struct DriveObject
{
    uint16_t index;
    uint8_t bits;
    uint8_t dataType;
    const char* name;
};

// DrivePdo searches this from front to back, so the order is free, but an object must be listed
// before a drive can map it. The array size has to grow with each new row.
constexpr std::array<DriveObject, 20> kDriveObjects{{
    {0x603F, 16, kUnsignedOfItsSize, "Error code"},
    {0x6040, 16, kUnsignedOfItsSize, "Controlword"},
    {0x6041, 16, kUnsignedOfItsSize, "Statusword"},
    {0x6060, 8, kInteger8, "Modes of operation"},
    {0x6061, 8, kInteger8, "Modes display"},
    {0x6062, 32, kInteger32, "Position demand"},
    {0x6064, 32, kInteger32, "Position actual"},
    {0x606C, 32, kInteger32, "Velocity actual"},
    {0x6071, 16, kInteger16, "Target torque"},
    {0x6072, 16, kUnsignedOfItsSize, "Max torque"},
    {0x6077, 16, kInteger16, "Torque actual"},
    {0x607A, 32, kInteger32, "Target position"},
    {0x607F, 32, kUnsignedOfItsSize, "Max profile velocity"},
    {0x6080, 32, kUnsignedOfItsSize, "Max motor speed"},
    {0x60B8, 16, kUnsignedOfItsSize, "Touch probe function"},
    {0x60B9, 16, kUnsignedOfItsSize, "Touch probe status"},
    {0x60BA, 32, kInteger32, "Touch probe 1 position"},
    {0x60F4, 32, kInteger32, "Following error"},
    {0x60FD, 32, kUnsignedOfItsSize, "Digital inputs"},
    {0x60FF, 32, kInteger32, "Target velocity"},
}};

// Single bits where a byte is not full, else words, or blocks where those would be too many.
std::vector<Pdo> PdosOfSize(size_t bits, uint16_t pdoIndex, uint16_t objectIndex, const char* name)
{
    // Up to 256 remaining bits become words and smaller entries; above that, blocks of 240 are
    // taken, which fit the 8-bit size and end on a byte boundary. 300 bits give 240, 16, 16, 16, 8
    // and four single bits.
    constexpr size_t kFewEntries = 16;
    constexpr size_t kBlockBits = 240;
    // No bits means no PDO, not a PDO without entries.
    if (bits == 0)
        return {};

    Pdo pdo{.index = pdoIndex, .name = name};
    while (bits > 0)
    {
        const size_t size = bits > kFewEntries * 16 ? kBlockBits : bits >= 16 ? 16 : bits >= 8 ? 8 : 1;
        pdo.entries.push_back(
            {objectIndex, static_cast<uint8_t>(pdo.entries.size() + 1), static_cast<uint8_t>(size)});
        bits -= size;
    }
    return {pdo};
}

Pdo DrivePdo(uint16_t index, const char* name, const std::vector<uint16_t>& objects, uint8_t syncManager)
{
    Pdo pdo{index, {}, syncManager, name};
    for (const uint16_t object : objects)
    {
        const auto known =
            std::find_if(kDriveObjects.begin(), kDriveObjects.end(),
                         [&](const DriveObject& candidate) { return candidate.index == object; });
        // A mistyped index thus fails while the device is being built.
        if (known == kDriveObjects.end())
            throw std::invalid_argument("the drive has no such object");
        pdo.entries.push_back({object, 0, known->bits, known->dataType, known->name});
    }
    return pdo;
}

Bytes IdnList(std::initializer_list<uint16_t> numbers)
{
    // An SoE list starts with its current and its maximum length in bytes, neither counting these
    // two words. IdnList({47, 80}) is 04 00 04 00 2F 00 50 00.
    const Bytes length = Le<uint16_t>(2 * numbers.size());
    Bytes list = Join({length, length});
    for (const uint16_t number : numbers)
        Append(list, Le<uint16_t>(number));
    return list;
}

} // namespace

Device Coupler()
{
    return {.name = "Coupler", .product = 0x0C000001};
}

Device IoModule(size_t outputBits, size_t inputBits)
{
    // The sizes are packed into the product code: 8 outputs and 8 inputs give 0x80080008. From
    // 65,536 input bits on, they would spill into the output half.
    return {.name = "I/O module",
            .product = static_cast<uint32_t>(0x80000000 + (outputBits << 16) + inputBits),
            .rxPdos = PdosOfSize(outputBits, kFirstRxPdo, 0x7000, "Outputs"),
            .txPdos = PdosOfSize(inputBits, kFirstTxPdo, 0x6000, "Inputs")};
}

Device MakerModule(uint32_t kind, size_t outputBits, size_t inputBits)
{
    // This identity replaces the code made from the sizes: kind 25 becomes 0x1901.
    return IoModule(outputBits, inputBits)
        .WithIdentity(kMakerVendor, 0x100 * kind + 1)
        .WithName("Kind " + std::to_string(kind));
}

Device ServoDrive(uint16_t alias, DriveSettings settings, const std::vector<uint16_t>& outputs,
                  const std::vector<uint16_t>& inputs)
{
    // The remainder stays below 2^24, so the sum keeps 0x0D as its top byte and the multiplication
    // can't overflow. The order of the objects counts; alias and settings don't.
    uint32_t hash = 0;
    for (const auto* objects : {&outputs, &inputs})
    {
        for (const uint16_t object : *objects)
            hash = (hash * 31 + object) % 0xFFFFFD;
    }
    return {.name = "Servo drive",
            .product = 0x0D000000 + hash,
            .alias = alias,
            .protocols = kCoe,
            .completeAccess = true,
            .rxPdos = {DrivePdo(kFirstRxPdo, "Outputs", outputs, Pdo::kUsual),
                       DrivePdo(kFirstRxPdo + 1, "Few outputs", {0x6040, 0x607A}, Pdo::kUnassigned)},
            .txPdos = {DrivePdo(kFirstTxPdo, "Inputs", inputs, Pdo::kUsual),
                       DrivePdo(kFirstTxPdo + 1, "Few inputs", {0x6041, 0x6064}, Pdo::kUnassigned)},
            .drive = settings};
}

Device WithSiiPdos(Device drive, const std::vector<uint16_t>& outputs, const std::vector<uint16_t>& inputs)
{
    drive.siiRxPdos = {DrivePdo(kFirstRxPdo, "Outputs", outputs, Pdo::kUsual)};
    drive.siiTxPdos = {DrivePdo(kFirstTxPdo, "Inputs", inputs, Pdo::kUsual)};
    return drive;
}

Device SoeDrives(uint8_t count)
{
    // Per drive, the outputs are 16 + 32 + 16 bits (control word, IDN 47, IDN 80) and the inputs
    // 16 + 32 (status word, IDN 51). The lists in IDNs 24 and 16 must agree with these sums.
    Device device = IoModule(count * size_t{64}, count * size_t{48}).WithMailbox(kSoe);
    device.name = "SoE drive";
    device.product = 0x0E000000 + count;
    // Present but empty, which is not the same as an optional without a value.
    device.siiRxPdos.emplace();
    device.siiTxPdos.emplace();
    for (uint8_t drive = 0; drive < count; ++drive)
    {
        device.idns.insert(device.idns.end(),
                           {{drive, 16, IdnList({51}), true, false, "AT configuration"},
                            {drive, 24, IdnList({47, 80}), true, false, "MDT configuration"},
                            {drive, 47, Bytes(4), false, true, "Position command"},
                            {drive, 51, Bytes(4), false, false, "Position feedback"},
                            {drive, 80, Bytes(2), false, true, "Torque command"},
                            {drive, 142, IdnList({}), true, true, "Application type"}});
    }
    return device;
}

Device FirmwareModule()
{
    return IoModule(8, 8)
        .WithLoopback()
        .WithName("Firmware module")
        .WithIdentity(kOtherVendor, 0x0F000001)
        .WithMailbox(kCoe | kFoe)
        .WithObject({0x2000, 0, Le<uint32_t>(0), kUnsignedOfItsSize, "Number"})
        .WithObject({0x2001, 0, Text("text"), kOctetString, "String"});
}

std::vector<Device> DemoDevices()
{
    // Each analog input is a status word and then the value.
    const Device analog =
        MakerModule(32, 32, 128).WithMailbox(kCoe).WithWire({0, 16, 16}).WithWire({16, 48, 16});
    // The analog wires carry output bits 0 to 15 to input bits 16 to 31, and 16 to 31 to 48 to 63,
    // past the status words. Both drives share a product code and differ in alias.
    return {Coupler(),
            MakerModule(25, 4, 4).WithLoopback().WithName("4 DO, 4 DI"),
            MakerModule(26, 8, 8).WithLoopback().WithName("8 DO, 8 DI"),
            analog.WithName("2 AO, 4 AI"),
            ServoDrive(1),
            ServoDrive(2)};
}

} // namespace sim
