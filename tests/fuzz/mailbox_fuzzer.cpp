// The mailbox services of the stack, two in a row, against one lying slave in PRE-OP.
#include "slave/coe_dump.h"
#include "stack/al_state.h"
#include "stack/coe_mailbox_pdo.h"
#include "stack/coe_pdo_map.h"
#include "stack/coe_sdo.h"
#include "stack/coe_sdo_info.h"
#include "stack/config.h"
#include "stack/errors.h"
#include "stack/foe.h"
#include "stack/soe.h"
#include "tests/fuzz/lies.h"
#include "tests/fuzz/require.h"

namespace ravo::test
{
namespace
{

constexpr uint16_t kSlave = 1;
constexpr int32_t kTimeout = 5'000;
constexpr uint16_t kString = 0x2001;
constexpr uint16_t kListIdn = 142;

// The buffer is of the exact size, so that a byte too many is seen.
using Service = void (*)(Bytes buffer);

template <class Read>
void ReadInto(Bytes buffer, Read read)
{
    size_t size = 0;
    read(size);
    Require(size <= buffer.size(), "no more is reported than the buffer holds");
}

template <uint16_t Index, bool CompleteAccess>
void Upload(Bytes buffer)
{
    ReadInto(buffer,
             [&](size_t& size) { ec_sdo_upload(kSlave, Index, 0, CompleteAccess, buffer, size, kTimeout); });
}

void Download(Bytes data)
{
    ec_sdo_download(kSlave, kString, 0, false, data, kTimeout);
}

void ExchangePdos(Bytes buffer)
{
    ec_coe_rxpdo_send(kSlave, 1, buffer);
    ReadInto(buffer, [&](size_t& size) { ec_coe_txpdo_request(kSlave, 1, buffer, size, kTimeout); });
}

void DescribeObject(Bytes buffer)
{
    const auto list = std::make_unique<EcObjDictList>();
    const auto entries = std::make_unique<EcObjEntryList>();
    if (ec_od_list_read(kSlave, *list) <= 0 || list->entries == 0)
        return;
    Require(list->entries <= list->index.size(), "the list holds all that it counts");
    const auto item = static_cast<uint16_t>(buffer.size() % list->entries);
    if (ec_od_desc_read(item, *list) > 0)
        ec_oe_read_all(item, *list, *entries);
}

void PrintDictionary(Bytes)
{
    _ecSlv_PrintCoeObjDict(0, kSlave);
}

void PrintValue(Bytes buffer)
{
    const auto dataType = static_cast<uint16_t>(buffer.size() % 64);
    _ecSlv_DataTypeText(dataType);
    _ecSlv_SdoValueText(0, kSlave, kString, 0, dataType);
}

template <bool (*Read)(uint16_t, int32_t&, int32_t&) noexcept>
void ReadMap(Bytes)
{
    int32_t outputBits = 0;
    int32_t inputBits = 0;
    Read(kSlave, outputBits, inputBits);
    Require(outputBits >= 0 && inputBits >= 0, "no size is negative");
}

void ReadFile(Bytes buffer)
{
    ReadInto(buffer, [&](size_t& size) { ec_foe_read(kSlave, "file", 0, buffer, size, kTimeout); });
}

void WriteFile(Bytes data)
{
    ec_foe_write(kSlave, "file", 0, data, kTimeout);
}

void ReadIdn(Bytes buffer)
{
    ReadInto(buffer,
             [&](size_t& size) { ec_soe_read(kSlave, 0, kSoeValue, kListIdn, buffer, size, kTimeout); });
}

void WriteIdn(Bytes data)
{
    ec_soe_write(kSlave, 0, kSoeValue, kListIdn, data, kTimeout);
}

constexpr std::array<Service, 15> kServices{Upload<kString, false>,
                                            Upload<0x2000, false>,
                                            Upload<0x1018, true>,
                                            Download,
                                            ExchangePdos,
                                            DescribeObject,
                                            PrintDictionary,
                                            PrintValue,
                                            ReadMap<ec_pdo_map_read>,
                                            ReadMap<ec_pdo_map_read_ca>,
                                            ReadFile,
                                            WriteFile,
                                            ReadIdn,
                                            WriteIdn,
                                            ReadMap<ec_soe_map_read>};

void Run(const Lies& lies)
{
    constexpr std::array<uint16_t, 8> kMailboxSizes{128, 16, 17, 24, 32, 64, 512, 1486};
    const auto [first, second, writeMailbox, readMailbox, bufferSize, valueSize, scale, unused] =
        lies.Chosen();
    const size_t factor = size_t{1} << scale % 4;
    const sim::Bytes value(valueSize * factor, 'x');

    sim::Device device = sim::FirmwareModule().WithMailbox(sim::kSoe).WithCompleteAccess();
    device.idns = sim::SoeDrives(2).idns;
    device.objects.back().value = value;
    device.writeMailboxSize = kMailboxSizes[writeMailbox % kMailboxSizes.size()];
    device.readMailboxSize = kMailboxSizes[readMailbox % kMailboxSizes.size()];

    sim::Segment segment;
    const sim::Adapter adapter("sim0", segment);
    lies.Build(segment, {device});
    Require(ec_init("sim0") && ec_config_init(false) == 1, "the slave is found");
    segment[kSlave].Foe().SetFile("file", value);
    segment[kSlave].Coe().OfferPdo(1, value);
    segment[kSlave].Soe().Set({.number = kListIdn, .value = value, .isList = true});
    lies.Begin(segment);

    for (const uint8_t choice : {first, second})
    {
        std::vector<uint8_t> buffer(bufferSize * factor);
        kServices[choice % kServices.size()](buffer);
    }
    while (ec_error_flag())
        ec_error_to_string();
    ec_shutdown();
    Require(segment.MalformedFrameCount() == 0, "the master sends only well-formed frames");
}

} // namespace
} // namespace ravo::test

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ravo::test::Run(ravo::test::Lies({data, size}));
    return 0;
}
