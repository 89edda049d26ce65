// Writes a device's description as the slave information of its EEPROM.
#include "tests/sim/eeprom.h"
#include "tests/sim/layout.h"

namespace sim
{
namespace
{

// Words of the fixed part.
constexpr size_t kPdiControlWord = 0x00;
constexpr size_t kAliasWord = 0x04;
constexpr size_t kChecksumWord = 0x07;
constexpr size_t kIdentityWord = 0x08;
constexpr size_t kBootMailboxWord = 0x14;
constexpr size_t kMailboxWord = 0x18;
constexpr size_t kProtocolsWord = 0x1C;
constexpr size_t kSizeWord = 0x3E;
constexpr size_t kVersionWord = 0x3F;
// FixedPart returns exactly this many words, so the first category that MakeSii appends lands
// here, at byte 128.
constexpr size_t kCategoriesWord = 0x40;

constexpr uint16_t kDigitalIoInterface = 0x0104;
constexpr uint16_t kSpiInterface = 0x0005;
constexpr size_t kBytesPerKilobit = 128;

constexpr uint16_t kStrings = 10;
constexpr uint16_t kGeneral = 30;
constexpr uint16_t kFmmuUses = 40;
constexpr uint16_t kSyncManagerSettings = 41;
constexpr uint16_t kTxPdos = 50;
constexpr uint16_t kRxPdos = 51;
constexpr uint16_t kEnd = 0xFFFF;

// Collects the texts of all categories and hands out their numbers in the order of first use.
// Numbers are places in the list, so nothing may be removed, and Category has to be taken after
// the last NumberOf.
class Strings
{
public:
    // From 1; 0 stands for none.
    uint8_t NumberOf(const std::string& text)
    {
        // A text already listed keeps its number. With 255 texts in the list a new one gets 0, as
        // 256 would not fit in the byte. An empty text also gets 0, unless it is the very first:
        // then it is stored and becomes number 1.
        const size_t at = std::find(m_texts.begin(), m_texts.end(), text) - m_texts.begin();
        if ((text.empty() && !m_texts.empty()) || at == UINT8_MAX)
            return 0;
        if (at == m_texts.size())
            m_texts.push_back(text);
        return at + 1;
    }

    Bytes Category() const
    {
        Bytes data = Le<uint8_t>(m_texts.size());
        for (const std::string& text : m_texts)
        {
            // Cut to 255 bytes, so that the length fits in the one byte before the text.
            const Bytes kept = Text(text.substr(0, UINT8_MAX));
            Append(data, Join({Le<uint8_t>(kept.size()), kept}));
        }
        return data;
    }

private:
    std::vector<std::string> m_texts;
};

// Fills the words before the categories; what is not put stays zero. The addresses count 16-bit
// words, so put doubles them: the mailbox word 0x18 is byte 48.
Bytes FixedPart(const Device& device, const Layout& layout)
{
    Bytes image(2 * kCategoriesWord);
    const auto put = [&](size_t word, const Bytes& bytes)
    { std::copy(bytes.begin(), bytes.end(), &image[2 * word]); };

    const bool emulated = device.protocols == 0 && !device.firmware;
    put(kPdiControlWord, Le<uint16_t>(emulated ? kDigitalIoInterface : kSpiInterface));
    put(kAliasWord, Le<uint16_t>(device.alias));
    // Computed from the image as filled so far, so the interface and alias words have to be in
    // place before it.
    put(kChecksumWord, {SiiChecksum(image)});
    put(kIdentityWord, Join({Le<uint32_t>(device.vendor), Le<uint32_t>(device.product),
                             Le<uint32_t>(device.revision), Le<uint32_t>(device.serial)}));
    put(kVersionWord, Le<uint16_t>(1));
    if (device.protocols == 0)
        return image;

    // Four words, the write mailbox before the read one. The standard pair fills words 0x18 to
    // 0x1B, right up to the protocols word; the boot pair fills 0x14 to 0x17.
    const auto mailboxes = [&](bool boot)
    {
        const Channel& write = layout.MailboxChannel(0, boot);
        const Channel& read = layout.MailboxChannel(1, boot);
        return Join({Le<uint16_t>(write.start), Le<uint16_t>(write.size), Le<uint16_t>(read.start),
                     Le<uint16_t>(read.size)});
    };
    put(kMailboxWord, mailboxes(false));
    put(kProtocolsWord, Le<uint16_t>(device.protocols));
    if ((device.protocols & kFoe) != 0)
        put(kBootMailboxWord, mailboxes(true));
    return image;
}

Bytes General(const Device& device, Strings& strings)
{
    constexpr size_t kSize = 32;
    constexpr size_t kNameAt = 3;
    constexpr size_t kCoeAt = 5;
    constexpr size_t kFoeAt = 6;
    constexpr size_t kSoeChannelsAt = 8;
    constexpr size_t kFlagsAt = 11;
    constexpr size_t kCurrentAt = 12;
    constexpr uint8_t kSdoInformationAndPdoSetup = 0x0F;
    constexpr uint8_t kCompleteAccess = 0x20;
    constexpr uint8_t kNoLrw = 0x02;

    Bytes data(kSize);
    data[kNameAt] = strings.NumberOf(device.name);
    if ((device.protocols & kCoe) != 0)
        data[kCoeAt] = kSdoInformationAndPdoSetup | (device.completeAccess ? kCompleteAccess : 0);
    data[kFoeAt] = (device.protocols & kFoe) != 0 ? 1 : 0;
    // The byte counts drives, while an IDN names its drive from 0: IDNs for drives 0 and 2 give 3,
    // and no IDNs leave 0.
    for (const Idn& idn : device.idns)
        data[kSoeChannelsAt] = std::max<uint8_t>(data[kSoeChannelsAt], idn.drive + 1);
    data[kFlagsAt] = device.blocksLrw ? kNoLrw : 0;
    Put(data, kCurrentAt, device.busCurrent);
    return data;
}

// One byte for each direction that the mapping in force uses. A device with inputs alone yields
// the single byte 2, which MakeSii pads to a word; one without process data yields nothing, and
// the category is left out.
Bytes FmmuUses(const Device& device)
{
    Bytes data;
    if (!device.rxPdos.empty())
        data.push_back(1);
    if (!device.txPdos.empty())
        data.push_back(2);
    return data;
}

Bytes SyncManagerSettings(const Device& device, const Layout& layout)
{
    // A real SII lists the lengths of its default PDOs, whatever mapping is in force.
    std::vector<size_t> listedBits(layout.channels.size(), 0);
    for (const Use use : {Use::Outputs, Use::Inputs})
    {
        const auto& listed = use == Use::Outputs ? device.siiRxPdos : device.siiTxPdos;
        const auto& pdos = listed.value_or(use == Use::Outputs ? device.rxPdos : device.txPdos);
        for (const Pdo& pdo : pdos)
        {
            const size_t number = layout.SyncManagerOf(pdo, use);
            // A PDO whose sync manager is not among the channels adds to no length.
            if (number < listedBits.size())
                listedBits[number] += BitsOf(pdo.entries);
        }
    }
    Bytes data;
    for (size_t number = 0; number < layout.channels.size(); ++number)
    {
        // A copy, so that the listed length does not alter the layout, which the PDO categories
        // still use.
        Channel channel = layout.channels[number];
        // Rounded up to whole bytes: 12 bits give (12 + 7) / 8 = 2. Mailbox channels keep the size
        // from the layout.
        if (channel.use == Use::Outputs || channel.use == Use::Inputs)
            channel.size = static_cast<uint16_t>((listedBits[number] + 7) / 8);
        const uint8_t enable = channel.use != Use::None ? 1 | device.syncManagerInfo : 0;
        Append(data, Join({Le<uint16_t>(channel.start),
                           Le<uint16_t>(channel.size),
                           {channel.Control(), 0, enable, static_cast<uint8_t>(channel.use)}}));
    }
    return data;
}

// A PDO takes 8 bytes and each of its entries 8 more, so one with three entries takes 32. The
// names are numbered on the way, which is why this has to run before the strings are written out.
Bytes Pdos(const std::vector<Pdo>& pdos, Use use, const Layout& layout, Strings& strings)
{
    Bytes data;
    for (const Pdo& pdo : pdos)
    {
        Append(data, Join({Le<uint16_t>(pdo.index),
                           Le<uint8_t>(pdo.entries.size()),
                           {layout.SyncManagerOf(pdo, use), 0, strings.NumberOf(pdo.name), 0, 0}}));
        for (const PdoEntry& entry : pdo.entries)
        {
            // An entry with index 0 is a gap that maps no object, so it has no data type either.
            const uint8_t type = entry.index != 0 ? DataTypeOf(entry.dataType, entry.bits) : 0;
            Append(data, Join({Le<uint16_t>(entry.index),
                               {entry.subindex, strings.NumberOf(entry.name), type, entry.bits, 0, 0}}));
        }
    }
    return data;
}

} // namespace

// Builds every category first, then joins them behind the fixed part, and settles the size last.
Bytes MakeSii(const Device& device)
{
    const Layout layout(device);
    Strings strings;
    // The map sorts by type, so the strings, type 10, come first in the image although they are
    // made last.
    std::map<uint16_t, Bytes> categories;
    categories[kGeneral] = General(device, strings);
    categories[kFmmuUses] = FmmuUses(device);
    categories[kSyncManagerSettings] = SyncManagerSettings(device, layout);
    categories[kTxPdos] = Pdos(device.siiTxPdos.value_or(device.txPdos), Use::Inputs, layout, strings);
    categories[kRxPdos] = Pdos(device.siiRxPdos.value_or(device.rxPdos), Use::Outputs, layout, strings);
    for (const std::string& text : device.moreStrings)
        strings.NumberOf(text);
    // Only now are all numbers given out. Leaving out another category later does not shift them.
    categories[kStrings] = strings.Category();

    Bytes image = FixedPart(device, layout);
    for (auto& [type, data] : categories)
    {
        if (data.empty() || device.omittedCategories.contains(type))
            continue;
        // The header gives the length in words, so an odd length is padded: 5 bytes become 6 and
        // are listed as 3 words.
        data.resize(data.size() + data.size() % 2, 0xFF);
        Append(image, Join({Le<uint16_t>(type), Le<uint16_t>(data.size() / 2), data}));
    }
    Append(image, Le<uint16_t>(kEnd));

    // Starting from at least 128 bytes lets the doubling end and keeps the size word from falling
    // below 0. With no size given, an image of 300 bytes goes from 128 over 256 to 512.
    size_t size = std::max(device.eepromSize, kBytesPerKilobit);
    while (size < image.size())
        size *= 2;
    image.resize(size, 0xFF);
    // Known only after the doubling: 512 bytes are 4 Kbit, stored as 3.
    Put<uint16_t>(image, 2 * kSizeWord, size / kBytesPerKilobit - 1);
    return image;
}

} // namespace sim
