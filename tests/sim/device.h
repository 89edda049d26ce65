// The description of a slave: plain data, from which its EEPROM, its object dictionary and the settings
// that it insists on are derived. Start from a builder of catalog.h; chain With... or set the fields.
#pragma once

#include "tests/sim/bytes.h"
#include "tests/sim/world.h"

#include <map>
#include <optional>
#include <set>
#include <string>

namespace sim
{

constexpr uint32_t kOtherVendor = 0x00005151;

// Mailbox protocols, as the EEPROM lists them.
constexpr uint16_t kCoe = 0x04;
constexpr uint16_t kFoe = 0x08;
constexpr uint16_t kSoe = 0x10;

// CoE data types. Objects of the two string types take a value of any length.
constexpr uint8_t kUnsignedOfItsSize = 0;
constexpr uint8_t kVisibleString = 0x09;
constexpr uint8_t kOctetString = 0x0A;

struct PdoEntry
{
    uint16_t index = 0; // 0 for a gap
    uint8_t subindex = 0;
    uint8_t bits = 0;
    uint8_t dataType = kUnsignedOfItsSize;
    std::string name{};
};

struct Pdo
{
    static constexpr uint8_t kUsual = 0xFE; // outputs, then inputs, on the first ones behind the mailbox
    static constexpr uint8_t kUnassigned = 0xFF;

    uint16_t index = 0;
    std::vector<PdoEntry> entries{};
    uint8_t syncManager = kUsual;
    std::string name{};
};

// One entry of the CoE dictionary. An index with subindexes gets its count at 0 unless that is given too.
struct Object
{
    uint16_t index = 0;
    uint8_t subindex = 0;
    Bytes value{};
    uint16_t dataType = kUnsignedOfItsSize;
    std::string name{}; // at subindex 0, the name of the whole object
    bool writable = true;
    uint32_t abortCode = 0; // when set, the answer to every SDO access
};

// One SoE parameter. A list, whose value may change in length, carries its two length words in the value.
struct Idn
{
    uint8_t drive = 0;
    uint16_t number = 0;
    Bytes value{};
    bool isList = false;
    bool writable = true;
    std::string name{};
};

// Output bits that come back as input bits in the next frame.
struct Wire
{
    size_t outputBit = 0;
    size_t inputBit = 0;
    size_t bits = 0;
};

// Start and size of each side of a mailbox.
struct MailboxPlace
{
    uint16_t writeStart = 0;
    uint16_t writeSize = 0;
    uint16_t readStart = 0;
    uint16_t readSize = 0;
};

struct DriveSettings
{
    int32_t startPosition = 0;
    uint32_t jumpLimit = 10'000; // the largest step of the target, in counts, that is not a fault
    bool probeArmed = true;      // false leaves the arming to object 0x60B8
};

struct Device
{
    std::string name = "Device";
    uint32_t vendor = kOtherVendor;
    uint32_t product = 1;
    uint32_t revision = 1;
    uint32_t serial = 0;
    uint16_t alias = 0;

    // Cabling. Add slaves in the order in which a frame meets them: behind port 3, then 1, then 2.
    size_t parent = 0; // 0 for the slave added last
    int parentPort = 1;
    Nanos cable{100}; // one way, from the parent's port to this slave's port 0

    bool hasDc = true;
    bool blocksLrw = false; // says so in the EEPROM, and ignores LRW
    int16_t busCurrent = 0;
    bool checksSyncManagers = true; // false: like a terminal without firmware, takes any setting
    // Without a mailbox, the controller emulates the device and shows whatever state it is asked for, unless
    // a processor runs the state machine behind it.
    bool firmware = false;
    Nanos stateChangeTime{};
    bool keepsOutputsInError = false; // its outputs still count in SAFE-OP with the error flag

    bool eepromReads8Bytes = false;
    size_t eepromSize = 2048; // doubled until the content fits
    Nanos eepromReadTime{100'000};
    Nanos eepromWriteTime{500'000};
    std::set<uint16_t> omittedCategories{};
    // More bits of the EEPROM's enable byte for each sync manager in use: 0x02 fixed content, 0x08 OP only.
    uint8_t syncManagerInfo = 0;
    Bytes sii{}; // when given, the EEPROM's content in place of the derived one
    // Texts that the SII's strings category holds besides those that it names, such as a vendor's long ones.
    // The strings come first, so they move every other category behind them.
    std::vector<std::string> moreStrings{};

    uint16_t protocols = 0; // no mailbox without one; FoE also makes BOOT available
    uint16_t writeMailboxSize = 128;
    uint16_t readMailboxSize = 128;
    std::optional<MailboxPlace> bootMailbox{}; // where BOOT serves it, when not where the other states do
    bool completeAccess = false;
    std::vector<Object> objects{}; // besides, or in place of, those derived from identity and PDOs
    std::vector<Idn> idns{};

    std::vector<Pdo> rxPdos{}; // outputs
    std::vector<Pdo> txPdos{}; // inputs
    // When given, what the EEPROM lists instead.
    std::optional<std::vector<Pdo>> siiRxPdos{};
    std::optional<std::vector<Pdo>> siiTxPdos{};
    // Start addresses by sync manager. The others follow each other from 0x1000 on, process data with gaps.
    std::map<size_t, uint16_t> syncManagerStarts{};

    std::vector<Wire> wires{};
    std::optional<DriveSettings> drive{};

    // Each gives a changed copy. Mind that a master takes slaves of one identity for the same device.
    Device WithName(std::string text) const;
    Device WithIdentity(uint32_t vendorId, uint32_t productCode, uint32_t revisionNumber = 1) const;
    Device WithAlias(uint16_t stationAlias) const;
    Device WithParent(size_t position, int port) const;
    Device WithCable(Nanos delay) const;
    Device WithoutDc() const;
    Device WithFirmware() const;
    Device WithoutLrw() const;
    Device With8ByteEeprom() const;
    Device WithMailbox(uint16_t addedProtocols, uint16_t size = 128) const;
    Device WithBootMailbox(MailboxPlace place) const;
    Device WithCompleteAccess() const;
    Device WithObject(Object object) const;
    Device WithWire(Wire wire) const;
    Device WithLoopback() const; // output bit n to input bit n
};

// The EEPROM's content, whole. Change it and give it back as Device::sii for a slave that lies.
Bytes MakeSii(const Device& device);

} // namespace sim
