#include "stack/config.h"

#include "stack/al_state.h"
#include "stack/datagram.h"
#include "stack/known_devices.h"
#include "stack/sii.h"

#include <bit>
#include <cstdio>

namespace ravo
{
namespace
{

// A broadcast write of `value`, filled up with zeros to `bytes`.
struct RegisterDefault
{
    uint16_t reg;
    uint8_t bytes;
    uint16_t value;
};

constexpr RegisterDefault kIgnoreAliases{kRegDlAliasControl, 1, 0};
constexpr RegisterDefault kToInit{kRegAlControl, 1, kAlInit | kAlAcknowledge};

constexpr auto kRegisterDefaults = std::to_array<RegisterDefault>({
    {kRegDlPortControl, 1, 0}, // every port opens and closes with its link
    {kRegEventMask, 2, 0x0004},
    {kRegErrorCounters, 8, 0},
    {RegFmmu(0), kMaxFmmus * sizeof(EcFmmu), 0},
    {RegSm(0), kMaxSms * sizeof(EcSm), 0},
    {kRegDcSystemTime, 4, 0},
    {kRegDcSpeedCounter, 2, 0x1000},
    {kRegDcFilterDepth, 2, 0x0C00},
    kIgnoreAliases,
    kToInit,
    {kRegEepromConfig, 1, kEepromForceMaster},
    {kRegEepromConfig, 1, kEepromToMaster},
});

constexpr uint16_t kDropForeignFrames = 1; // kRegDlControl

// kRegDlStatus has two bits for each port.
constexpr unsigned kPortStatusShift = 8;
constexpr unsigned kPortStatusMask = 0b11;
constexpr unsigned kPortCommunicating = 0b10;

// Offsets from the length word of the SII's general category.
constexpr size_t kGeneralCoe = 7;
constexpr size_t kGeneralFoe = 8;
constexpr size_t kGeneralEoe = 9;
constexpr size_t kGeneralSoe = 10;
constexpr size_t kGeneralFlags = 13;
constexpr size_t kGeneralBusCurrent = 14;
constexpr uint8_t kGeneralFlagNoLrw = 0x02;

constexpr uint8_t kFmmuUnused = 0xFF;
constexpr EcSm kDefaultWriteMailbox{0x1000, 128, kSmFlagsMailboxWrite};
constexpr EcSm kDefaultReadMailbox{0x1080, 128, kSmFlagsMailboxRead};

void Broadcast(EcContext& ctx, const RegisterDefault& write) noexcept
{
    std::array<uint8_t, UINT8_MAX> data{};
    StoreLe<uint16_t>(data, 0, write.value);
    ec_dgram_bwr(ctx.port, 0, write.reg, ConstBytes(data).first(write.bytes), kTimeoutRegister);
}

uint16_t ReadRegister(EcContext& ctx, const EcSlave& slave, uint16_t reg) noexcept
{
    uint16_t value = 0;
    UntilAnswered(
        [&]
        { return ec_dgram_fprd(ctx.port, slave.station_address, reg, BytesOf(value), kTimeoutRegister); });
    return value;
}

// On a guess, a slave would get another's mapping or none, and every channel behind it would move.
bool RefuseUnread(uint16_t slave) noexcept
{
    std::printf("Slave %d cannot be configured: its SII cannot be read.\n", slave);
    return false;
}

// No address is used before all are given: after re-cabling, a slave further on may still hold the same.
void AssignAddresses(EcContext& ctx) noexcept
{
    for (uint16_t slave = 1; IsSlave(ctx, slave); ++slave)
    {
        EcSlave& record = ctx.slaves[slave];
        const uint16_t position = PositionAddress(slave);
        record.pdi_control = ec_dgram_aprd_word(ctx.port, position, kRegPdiControl, kTimeoutRegister);
        record.station_address = static_cast<uint16_t>(kStationBase + slave);
        UntilAnswered(
            [&]
            {
                return ec_dgram_apwr_word(ctx.port, position, kRegStationAddress, record.station_address,
                                          kTimeoutRegister);
            });
        ec_dgram_apwr_word(ctx.port, position, kRegDlControl, slave == 1 ? kDropForeignFrames : 0,
                           kTimeoutRegister);
    }
}

void ReadController(EcContext& ctx, EcSlave& slave) noexcept
{
    slave.alias = ReadRegister(ctx, slave, kRegStationAlias);
    slave.eeprom_8byte = (ReadRegister(ctx, slave, kRegEepromControl) & kEepromReads8Bytes) != 0;
    slave.dc_supported = (ReadRegister(ctx, slave, kRegFeatures) & kFeatureDc) != 0;
    slave.port_descriptor = static_cast<uint8_t>(ReadRegister(ctx, slave, kRegPortDescriptor));

    const uint16_t status = ReadRegister(ctx, slave, kRegDlStatus);
    for (unsigned port = 0; port < kMaxPorts; ++port)
    {
        if ((status >> (kPortStatusShift + 2 * port) & kPortStatusMask) == kPortCommunicating)
            slave.active_ports |= static_cast<uint8_t>(1U << port);
    }
    slave.topology = static_cast<uint8_t>(std::popcount(slave.active_ports));
}

// Going backwards, each end of a line closes a branch and each junction opens some. The parent is the first
// slave with a port to spare.
uint16_t FindParent(const EcContext& ctx, uint16_t slave) noexcept
{
    if (slave == 1)
        return 0;
    int openBranches = 0;
    uint16_t parent = slave;
    while (--parent > 1)
    {
        const int links = ctx.slaves[parent].topology;
        if (links != 0)
            openBranches += links - 2;
        if (openBranches >= 0 && links > 1)
            break;
    }
    return parent;
}

// Reads the same two SII words of many slaves, starting all reads before fetching any, so that the EEPROMs
// work at the same time.
template <class Store>
bool ReadFromEach(EcContext& ctx, uint16_t word, bool mailboxSlavesOnly, Store store) noexcept
{
    const auto wanted = [&](uint16_t slave)
    { return !mailboxSlavesOnly || ctx.slaves[slave].mbx_length != 0; };

    std::bitset<kMaxSlaves> started;
    for (uint16_t slave = 1; IsSlave(ctx, slave); ++slave)
        started[slave] = wanted(slave) && ec_eeprom_read_request(ctx, slave, word);

    for (uint16_t slave = 1; IsSlave(ctx, slave); ++slave)
    {
        if (!wanted(slave))
            continue;
        std::optional<uint64_t> value =
            started[slave] ? ec_eeprom_read_fetch(ctx, slave, kTimeoutEeprom) : std::nullopt;
        if (!value)
            value = ec_eeprom_read(ctx, slave, word, kTimeoutEeprom); // this one tries again after a NACK
        if (!value)
            return RefuseUnread(slave);
        store(ctx.slaves[slave], static_cast<uint32_t>(*value));
    }
    return true;
}

bool ReadIdentities(EcContext& ctx) noexcept
{
    const auto read = [&](uint16_t word, uint32_t EcSlave::*field)
    { return ReadFromEach(ctx, word, false, [&](EcSlave& slave, uint32_t value) { slave.*field = value; }); };
    return read(kSiiVendorId, &EcSlave::vendor_id) && read(kSiiProductCode, &EcSlave::product_code) &&
           read(kSiiRevision, &EcSlave::revision);
}

void StoreWriteMailbox(EcSlave& slave, uint32_t words) noexcept
{
    slave.mbx_write_offset = static_cast<uint16_t>(words);
    slave.mbx_length = static_cast<uint16_t>(words >> 16);
}

void StoreReadMailbox(EcSlave& slave, uint32_t words) noexcept
{
    const auto length = static_cast<uint16_t>(words >> 16);
    slave.mbx_read_offset = static_cast<uint16_t>(words);
    slave.mbx_read_length = length != 0 ? length : slave.mbx_length;

    slave.sm_type = {kSmMailboxWrite, kSmMailboxRead, kSmOutputs, kSmInputs};
    slave.sm[0] = {slave.mbx_write_offset, slave.mbx_length, kSmFlagsMailboxWrite};
    slave.sm[1] = {slave.mbx_read_offset, slave.mbx_read_length, kSmFlagsMailboxRead};
}

void StoreProtocols(EcSlave& slave, uint32_t words) noexcept
{
    slave.mbx_protocols = static_cast<uint16_t>(words);
}

bool ReadMailboxes(EcContext& ctx) noexcept
{
    return ReadFromEach(ctx, kSiiWriteMailbox, false, StoreWriteMailbox) &&
           ReadFromEach(ctx, kSiiReadMailbox, true, StoreReadMailbox) &&
           ReadFromEach(ctx, kSiiMailboxProtocols, true, StoreProtocols);
}

void AddToNetwork(EcContext& ctx, const EcSlave& slave) noexcept
{
    EcSlave& network = ctx.slaves[0];
    network.lrw_blocking += slave.lrw_blocking;
    network.bus_current = static_cast<int16_t>(network.bus_current + slave.bus_current);
}

void ReadGeneralCategory(EcContext& ctx, uint16_t slave) noexcept
{
    SiiReader sii(ctx, slave);
    const uint16_t general = sii.FindCategory(kSiiGeneral);
    if (general == 0)
        return;

    EcSlave& record = ctx.slaves[slave];
    record.coe_details = sii.Byte(general + kGeneralCoe);
    record.foe_details = sii.Byte(general + kGeneralFoe);
    record.eoe_details = sii.Byte(general + kGeneralEoe);
    record.soe_details = sii.Byte(general + kGeneralSoe);
    record.lrw_blocking = (sii.Byte(general + kGeneralFlags) & kGeneralFlagNoLrw) != 0 ? 1 : 0;
    record.bus_current = static_cast<int16_t>(sii.Word(general + kGeneralBusCurrent));
    AddToNetwork(ctx, record);
}

bool DescribeFromSii(EcContext& ctx, uint16_t slave) noexcept
{
    const SiiReader sii(ctx, slave);
    EcSlave& record = ctx.slaves[slave];
    ReadGeneralCategory(ctx, slave);
    if (!ec_sii_string(ctx, record.name, slave, 1))
        std::snprintf(record.name.data(), record.name.size(), "? M:%8.8x I:%8.8x", record.vendor_id,
                      record.product_code);

    EcSiiSm sm{};
    ec_sii_sm(ctx, slave, sm);
    // Of the SII's enable byte only the first bit goes to the activate register. The others tell the master
    // of fixed content, a virtual sync manager or one for OP only, and the second would ask for a repeat
    // there.
    for (uint16_t n = 0; n < kMaxSms && ec_sii_sm_next(ctx, slave, sm, n); ++n)
        record.sm[n] = {sm.physical_start, sm.length,
                        sm.control | ((uint32_t{sm.activate} << 16) & kSmEnable)};

    EcSiiFmmu fmmu{};
    ec_sii_fmmu(ctx, slave, fmmu);
    for (size_t n = 0; n < kMaxFmmus; ++n)
    {
        if (fmmu.function[n] != kFmmuUnused)
            record.fmmu_function[n] = fmmu.function[n];
    }
    return !sii.LostARead();
}

// False when the slave did not confirm its mailbox: it would stay in INIT, its PDOs out of reach.
bool ProgramMailbox(EcContext& ctx, uint16_t slave) noexcept
{
    EcSlave& record = ctx.slaves[slave];
    const auto settle = [&](size_t n, const char* way, EcSm fallback, uint16_t& offset, uint16_t& length)
    {
        const bool missing = record.sm[n].start == 0;
        if (missing)
        {
            std::printf("Slave %d has no proper mailbox %s configuration, try default.\n", slave, way);
            record.sm[n] = fallback;
        }
        // Messages must go where the sync manager is, and never over the registers at address 0.
        if (missing || offset == 0)
        {
            offset = record.sm[n].start;
            length = record.sm[n].length;
        }
    };
    settle(0, "in", kDefaultWriteMailbox, record.mbx_write_offset, record.mbx_length);
    settle(1, "out", kDefaultReadMailbox, record.mbx_read_offset, record.mbx_read_length);
    if (WriteConfirmed(ctx.port, record.station_address, RegSm(0), BytesOf(record.sm).first(2 * sizeof(EcSm)),
                       kTimeoutRegister))
        return true;
    std::printf("Slave %d cannot be configured: it does not confirm its mailbox sync managers.\n", slave);
    return false;
}

bool TakeToPreOp(EcContext& ctx, uint16_t slave, bool useTable) noexcept
{
    ec_wait_state(ctx, slave, kAlInit, kTimeoutState);
    const bool known = useTable && ec_known_device_apply(ctx, slave) != 0;
    if (!known && !ec_sii_copy_from_twin(ctx, slave) && !DescribeFromSii(ctx, slave))
        return RefuseUnread(slave);
    if (ctx.slaves[slave].mbx_length != 0 && !ProgramMailbox(ctx, slave))
        return false;
    ec_eeprom_to_pdi(ctx, slave);
    ec_request_state(ctx, slave, kAlPreOp | kAlAcknowledge);
    return true;
}

} // namespace

int32_t ec_detect_slave_count(EcContext& ctx) noexcept
{
    Broadcast(ctx, kIgnoreAliases);
    Broadcast(ctx, kToInit); // a slave in error may take the first request only as the acknowledge
    Broadcast(ctx, kToInit);

    const int32_t count = ec_count_slaves(ctx, kTimeoutSafe);
    if (count >= static_cast<int32_t>(kMaxSlaves))
    {
        std::printf("Slave %zu is one too many: %d slaves found, the limit is %zu.\n", kMaxSlaves, count,
                    kMaxSlaves - 1);
        ctx.slave_count = 0;
        return kNetworkRefused;
    }
    if (count > 0)
        ctx.slave_count = count;
    return count;
}

int32_t ec_count_slaves(EcContext& ctx, int32_t timeout) noexcept
{
    uint16_t type = 0;
    return ec_dgram_brd(ctx.port, 0, kRegType, BytesOf(type), timeout);
}

void ec_slaves_reset_registers(EcContext& ctx) noexcept
{
    for (const RegisterDefault& write : kRegisterDefaults)
        Broadcast(ctx, write);
}

bool ec_sii_copy_from_twin(EcContext& ctx, uint16_t slave) noexcept
{
    const uint16_t twin = FindTwin(ctx, slave);
    if (twin == 0)
        return false;

    const EcSlave& from = ctx.slaves[twin];
    EcSlave& to = ctx.slaves[slave];
    to.coe_details = from.coe_details;
    to.foe_details = from.foe_details;
    to.eoe_details = from.eoe_details;
    to.soe_details = from.soe_details;
    to.lrw_blocking = from.lrw_blocking;
    to.bus_current = from.bus_current;
    to.name = from.name;
    to.sm = from.sm;
    to.fmmu_function = from.fmmu_function;
    AddToNetwork(ctx, to);
    std::printf("Copy SII slave %d from %d.\n", slave, twin);
    return true;
}

int32_t ec_config_init(EcContext& ctx, bool useTable) noexcept
{
    std::printf("ec_config_init %d\n", useTable ? 1 : 0);
    ec_context_reset(ctx);
    const int32_t count = ec_detect_slave_count(ctx);
    if (count < 1)
        return count;

    ec_slaves_reset_registers(ctx);
    AssignAddresses(ctx);
    for (uint16_t slave = 1; IsSlave(ctx, slave); ++slave)
    {
        ReadController(ctx, ctx.slaves[slave]);
        ctx.slaves[slave].parent = FindParent(ctx, slave);
    }
    bool configured = ReadIdentities(ctx) && ReadMailboxes(ctx);
    for (uint16_t slave = 1; configured && IsSlave(ctx, slave); ++slave)
        configured = TakeToPreOp(ctx, slave, useTable);
    if (configured)
        return count;
    ec_context_reset(ctx);
    return kNetworkRefused;
}

} // namespace ravo
