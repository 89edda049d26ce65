#include "slave/device_info.h"

#include "platform/immortal.h"
#include "platform/paths.h"
#include "slave/image_file.h"
#include "slave/xml_nesting.h"
#include "state/maker.h"
#include "trace/text.h"

#include <rapidxml/rapidxml.hpp>

#include <algorithm>
#include <exception>
#include <memory>
#include <string>

namespace ravo
{
namespace
{

using Element = rapidxml::xml_node<char>;

constexpr int kMaxDepth = 64;

Immortal<std::array<DevInfoRec, kDevInfoRecords>> g_devInfoStorage;

// What the two directions call their elements and attributes.
struct PdoNames
{
    const char* pdoCount;
    const char* channelCount;
    const char* pdo;
};

constexpr PdoNames kRxNames{"NumRxPdo", "NumRxCh", "RxPdo"};
constexpr PdoNames kTxNames{"NumTxPdo", "NumTxCh", "TxPdo"};

template <class T>
T ValueOf(const rapidxml::xml_base<char>* item)
{
    return item != nullptr ? static_cast<T>(ParseNumberToken({item->value(), item->value_size()}).value_or(0))
                           : T{};
}

template <class T = uint16_t>
T Attribute(const Element& element, const char* name)
{
    return ValueOf<T>(element.first_attribute(name));
}

DevPdoInfo ReadPdo(const Element& pdo)
{
    return {.pdoIndex = ValueOf<uint16_t>(&pdo),
            .smNo = Attribute(pdo, "SmNo"),
            .numEntry = Attribute(pdo, "NumEtry"),
            .numCh = Attribute(pdo, "NumCh"),
            .bitLen = Attribute(pdo, "BitLen"),
            .chStartBit = Attribute(pdo, "ChStartBit"),
            .chBitLen = Attribute(pdo, "ChBitLen"),
            .dataType = Attribute(pdo, "DataType"),
            .dScale = Attribute(pdo, "DScale")};
}

void ReadPdos(const Element* info, const PdoNames& names, int16_t& pdoCount, uint16_t& channelCount,
              std::vector<DevPdoInfo>& pdos)
{
    if (info == nullptr)
        return;
    pdoCount = Attribute<int16_t>(*info, names.pdoCount);
    channelCount = Attribute(*info, names.channelCount);
    pdos.assign(std::max<int16_t>(pdoCount, 0), {});

    const Element* pdo = info->first_node(names.pdo);
    for (size_t i = 0; i < pdos.size() && pdo != nullptr; ++i, pdo = pdo->next_sibling(names.pdo))
        pdos[i] = ReadPdo(*pdo);
}

void ReadDeviceType(const Element& device, DevInfoRec& record)
{
    record.deviceType = Attribute(device, "DeviceType");
    record.profileNo = Attribute(device, "ProfileNo");

    const Element* rx = device.first_node("RxInfo");
    const Element* tx = rx != nullptr ? rx->next_sibling("TxInfo") : device.first_node("TxInfo");
    ReadPdos(rx, kRxNames, record.numRxPdo, record.numRxCh, record.rxPdo);
    ReadPdos(tx, kTxNames, record.numTxPdo, record.numTxCh, record.txPdo);
    record.found = true;
}

// From `element` on, the first of its name whose attribute has this value.
const Element* FindFrom(const Element* element, const char* attribute, uint32_t value)
{
    while (element != nullptr && Attribute<uint32_t>(*element, attribute) != value)
        element = element->next_sibling(element->name(), element->name_size());
    return element;
}

} // namespace

std::array<DevInfoRec, kDevInfoRecords>& g_DevInfo = *g_devInfoStorage;
std::array<VendorInfoRec, kDevInfoRecords> g_DevVendor;

std::optional<DevInfoRec> ParseDevInfoXml(std::string_view text, uint32_t vendorId, uint32_t productCode)
{
    if (!NestsWithin(text, kMaxDepth))
        return std::nullopt;

    // The reader works inside the text that it is given, and its document is too large for a stack.
    std::string workspace(text);
    const auto document = std::make_unique<rapidxml::xml_document<char>>();
    try
    {
        document->parse<rapidxml::parse_validate_closing_tags | rapidxml::parse_trim_whitespace>(
            workspace.data());
    }
    catch (const rapidxml::parse_error&)
    {
        return std::nullopt;
    }
    if (document->first_node() == nullptr)
        return std::nullopt;

    DevInfoRec record;
    record.productCode = productCode;
    const Element* root = document->first_node("EtherCATInfo");
    const Element* vendor = root != nullptr ? root->first_node("Vendor") : nullptr;
    for (; (vendor = FindFrom(vendor, "Id", vendorId)) != nullptr; vendor = vendor->next_sibling("Vendor"))
    {
        if (const Element* device = FindFrom(vendor->first_node("DeviceType"), "ProductCode", productCode))
            ReadDeviceType(*device, record);
    }
    return record;
}

bool _ecGn_LoadDevInfoXml() noexcept
try
{
    const MakerValues maker = Maker();
    const auto contents = _ecSlv_ReadBinFile(platform::CurrentDirectory() + "\\RavoECatDevInfo.xml");
    auto record =
        contents ? ParseDevInfoXml(TextOf(*contents), maker.vendorId, maker.devInfoProduct) : std::nullopt;
    if (!record)
        return false;
    g_DevVendor[record->vendorIdx].vendorId = maker.vendorId;
    g_DevInfo[0] = std::move(*record);
    return true;
}
catch (const std::exception&)
{
    return false;
}

} // namespace ravo
