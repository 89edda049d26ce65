// The maker's XML description of a device type: its PDOs and the channels in them.
//
//     <EtherCATInfo>
//       <Vendor Id="#x5241564F">
//         <DeviceType ProductCode="#x101" DeviceType="1" ProfileNo="401">
//           <RxInfo NumRxPdo="1" NumRxCh="16">
//             <RxPdo SmNo="2" NumEtry="1" NumCh="16" BitLen="16" ChStartBit="0" ChBitLen="1">#x1600</RxPdo>
//           </RxInfo>
//           <TxInfo ...
//
// A number that is absent or does not parse reads 0. The engine itself does not load the file.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace ravo
{

struct DevPdoInfo
{
    uint16_t pdoIndex;
    uint16_t smNo;
    uint16_t numEntry;
    uint16_t numCh;
    uint16_t bitLen;
    uint16_t chStartBit;
    uint16_t chBitLen;
    uint16_t dataType;
    uint16_t dScale;
};

struct DevInfoRec
{
    uint32_t productCode = 0;
    bool found = false;
    uint16_t numRxCh = 0;
    uint16_t numTxCh = 0;
    int16_t numRxPdo = 0;
    int16_t numTxPdo = 0;
    std::vector<DevPdoInfo> rxPdo; // numRxPdo entries; those that the file leaves out are zero
    std::vector<DevPdoInfo> txPdo;
    uint16_t profileNo = 0;
    uint32_t vendorIdx = 0; // in g_DevVendor
    uint16_t deviceType = 0;
};

struct VendorInfoRec
{
    uint32_t vendorId = 0;
};

// No lock guards these.
constexpr size_t kDevInfoRecords = 100;
extern std::array<DevInfoRec, kDevInfoRecords>& g_DevInfo;
extern std::array<VendorInfoRec, kDevInfoRecords> g_DevVendor;

// Nothing for a text that is malformed, has a DOCTYPE with declarations of its own, or nests deeper than any
// description does. Otherwise a record, whose `found` says whether the device type is in the text.
std::optional<DevInfoRec> ParseDevInfoXml(std::string_view text, uint32_t vendorId, uint32_t productCode);

// Fills record 0 of both tables for the maker's vendor ID and DevInfoProduct, from RavoECatDevInfo.xml in the
// current directory. False, and nothing changed, when the file cannot be read or parsed.
bool _ecGn_LoadDevInfoXml() noexcept;

} // namespace ravo
