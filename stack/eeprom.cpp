/*
 * Runs EEPROM commands on a slave through its control, address and data registers. The calls build
 * a short-lived EepromAccess, which holds the slave's lock while it waits for an idle EEPROM,
 * issues a command and polls for its end. Calls that take a slave number mostly pass through
 * AsMaster, which first fetches the EEPROM if eeprom_pdi_owned says that the PDI has it;
 * ec_eeprom_to_pdi and EepromLoan hand it back. Locks nest on one thread, as in a dump, where the
 * loan, AsMaster and EepromAccess each take the same one, so the mutex must allow that.
 */
#include "stack/eeprom.h"

#include "stack/datagram.h"
#include "stack/sii.h"

namespace ravo
{
namespace
{

constexpr uint16_t kCommandClearErrors = 0x0000;
constexpr uint16_t kCommandRead = 0x0100;
constexpr uint16_t kCommandWrite = 0x0201;

constexpr int kMaxPasses = 3; // of a command that the EEPROM chip does not acknowledge
constexpr uint32_t kPollPauseUs = 200;
constexpr uint32_t kReadPauseUs = 200;
constexpr uint32_t kWritePauseUs = 400;
constexpr uint32_t kNackPauseUs = 1'000;

// Inclusive: a read may still start at this word, so a dump can reach a few words past it.
constexpr uint16_t kLastDumpedWord = 2048;
constexpr uint32_t kBlank = 0xFFFFFFFF;

// Selects the kind of datagram and also how the address is turned back into a slave number for the
// lock.
enum class By
{
    Position,
    Station
};

// One slave's EEPROM registers, with the slave locked.
class EepromAccess
{
public:
    // A position address counts down from 0, so the third slave has 0xFFFE, and 1 - 0xFFFE cut to
    // 16 bits gives 3 again. A station address is the slave number plus kStationBase.
    EepromAccess(EcContext& ctx, By addressing, uint16_t adp) noexcept
        : m_port(ctx.port), m_byPosition(addressing == By::Position), m_adp(adp),
          m_lock(LockSlave(ctx, static_cast<uint16_t>(m_byPosition ? 1 - adp : adp - kStationBase)))
    {
    }

    bool Wait(uint16_t& status, int32_t timeout) noexcept
    {
        const auto idle = [&]
        {
            // Cleared before each poll, so that a read without an answer leaves no bits of an
            // earlier one for the caller to act on.
            status = 0;
            return Get(kRegEepromControl, BytesOf(status)) > 0 && (status & kEepromBusy) == 0;
        };
        return ec_nic_is_open(m_port) && Poll(StartTimer(timeout), kPollPauseUs, idle);
    }

    std::optional<uint64_t> Read(uint16_t word, int32_t timeout) noexcept
    {
        const auto status = Run([&] { return Command(kCommandRead, word); }, kReadPauseUs, timeout);
        if (!status)
            return std::nullopt;
        // The status that ended the command tells the width. A 4-byte read that failed stays empty
        // through the conversion and does not turn into 0.
        return (*status & kEepromReads8Bytes) != 0 ? Data<uint64_t>()
                                                   : std::optional<uint64_t>(Data<uint32_t>());
    }

    bool Write(uint16_t word, uint16_t data, int32_t timeout) noexcept
    {
        // No command without the data: the slave would store whatever its register held before.
        const auto start = [&] { return Put(kRegEepromData, BytesOf(data)) && Command(kCommandWrite, word); };
        const auto status = Run(start, kWritePauseUs, timeout);
        // An acknowledged command can still have been refused, so this bit is checked apart from
        // the acknowledgement that Run sees to.
        return status && (*status & kEepromWriteRefused) == 0;
    }

    // Returns without waiting for the read to finish; Fetch does that later.
    bool Request(uint16_t word) noexcept { return Prepare(kTimeoutEeprom) && Command(kCommandRead, word); }

    // Unlike Run, does not repeat a command that was not acknowledged: the caller has to request
    // the word again.
    std::optional<uint32_t> Fetch(int32_t timeout) noexcept
    {
        uint16_t status = 0;
        return Wait(status, timeout) && (status & kEepromNack) == 0 ? Data<uint32_t>() : std::nullopt;
    }

private:
    int32_t Get(uint16_t reg, Bytes data) noexcept
    {
        return m_byPosition ? ec_dgram_aprd(m_port, m_adp, reg, data, kTimeoutFrame)
                            : ec_dgram_fprd(m_port, m_adp, reg, data, kTimeoutFrame);
    }

    int32_t Set(uint16_t reg, ConstBytes data, int32_t timeout) noexcept
    {
        return m_byPosition ? ec_dgram_apwr(m_port, m_adp, reg, data, timeout)
                            : ec_dgram_fpwr(m_port, m_adp, reg, data, timeout);
    }

    bool Put(uint16_t reg, ConstBytes data) noexcept
    {
        return UntilAnswered([&] { return Set(reg, data, kTimeoutFrame); }) > 0;
    }

    template <class T>
    std::optional<T> Data() noexcept
    {
        T data = 0;
        if (UntilAnswered([&] { return Get(kRegEepromData, BytesOf(data)); }) <= 0)
            return std::nullopt;
        return data;
    }

    // The address register follows the command register, so one datagram writes both.
    bool Command(uint16_t command, uint16_t word) noexcept
    {
        // The address register is 32 bits wide and the last 0 is its upper half: a read of word
        // 0x40 sends 0x0100, 0x0040, 0.
        const std::array<uint16_t, 3> block{command, word, 0};
        return Put(kRegEepromControl, BytesOf(block));
    }

    bool Prepare(int32_t timeout) noexcept
    {
        uint16_t status = 0;
        if (!Wait(status, timeout))
            return false;
        // Errors left by an earlier command would otherwise be taken for the new one's. The
        // clearing is sent once, and its result does not hold up the command.
        if ((status & kEepromErrors) != 0)
            Set(kRegEepromControl, BytesOf(kCommandClearErrors), kTimeoutRegister);
        return true;
    }

    // Sees a command through and returns the status that it ended with.
    template <class Start>
    std::optional<uint16_t> Run(Start start, uint32_t pauseUs, int32_t timeout) noexcept
    {
        // The timeout applies to each wait, not to the whole: one here and one in each of up to
        // three passes make four at worst, plus the pauses.
        if (!Prepare(timeout))
            return std::nullopt;
        // Only a missing acknowledgement leads to another pass. A start that fails or a wait that
        // times out ends the command at once.
        for (int pass = 0; pass < kMaxPasses && start(); ++pass)
        {
            ec_os_sleep_us(pauseUs);
            uint16_t status = 0;
            if (!Wait(status, timeout))
                break;
            if ((status & kEepromNack) == 0)
                return status;
            ec_os_sleep_us(kNackPauseUs);
        }
        return std::nullopt;
    }

    EcNicPort& m_port;
    bool m_byPosition;
    uint16_t m_adp;
    // Stays behind m_byPosition, because members are initialised in the order of declaration and
    // the lock's initialiser reads it.
    std::scoped_lock<platform::Mutex> m_lock;
};

int32_t Configure(EcNicPort& port, uint16_t station, uint8_t owner) noexcept
{
    return UntilAnswered(
        [&] { return ec_dgram_fpwr(port, station, kRegEepromConfig, BytesOf(owner), kTimeoutFrame); });
}

// Runs a command once the master has the slave's EEPROM. Without it the result is the command's failure.
template <class Command>
auto AsMaster(EcContext& ctx, uint16_t slave, Command command) noexcept
{
    // Held across both the change of owner and the command, so that no other thread that takes the
    // lock can give the EEPROM away in between.
    const auto lock = LockSlave(ctx, slave);
    // An invalid slave number gives 0 here and so never reaches the index below. The empty result
    // is false or nullopt, depending on the command.
    if (ec_eeprom_to_master(ctx, slave) <= 0)
        return std::invoke_result_t<Command, EepromAccess&>{};
    EepromAccess eeprom(ctx, By::Station, ctx.slaves[slave].station_address);
    return command(eeprom);
}

} // namespace

int32_t SeizeEeprom(EcNicPort& port, uint16_t station) noexcept
{
    // Forcing comes first and its result is dropped; the counter of the second write alone decides
    // whether the master has the EEPROM.
    Configure(port, station, kEepromForceMaster);
    return Configure(port, station, kEepromToMaster);
}

int32_t ec_eeprom_to_master(EcContext& ctx, uint16_t slave) noexcept
{
    if (!IsSlave(ctx, slave))
        return 0;
    const auto lock = LockSlave(ctx, slave);
    EcSlave& record = ctx.slaves[slave];
    if (!record.eeprom_pdi_owned)
        return 1;

    const int32_t wkc = SeizeEeprom(ctx.port, record.station_address);
    // Without an answer the PDI still counts as the owner, so the next call tries again instead of
    // returning 1.
    record.eeprom_pdi_owned = wkc <= 0;
    return wkc;
}

int32_t ec_eeprom_to_pdi(EcContext& ctx, uint16_t slave) noexcept
{
    if (!IsSlave(ctx, slave))
        return 0;
    const auto lock = LockSlave(ctx, slave);
    EcSlave& record = ctx.slaves[slave];

    // Even a write without an answer may have arrived, so the EEPROM counts as the PDI's in any case.
    const bool hadIt = !record.eeprom_pdi_owned.Replace(false, true);
    // When this write fails the mark stays set, so the next access by slave number seizes the
    // EEPROM afresh.
    return hadIt ? 1 : Configure(ctx.port, record.station_address, kEepromToPdi);
}

bool ec_eeprom_wait_ap(EcContext& ctx, uint16_t position, uint16_t& status, int32_t timeout) noexcept
{
    return EepromAccess(ctx, By::Position, position).Wait(status, timeout);
}

bool ec_eeprom_wait_fp(EcContext& ctx, uint16_t station, uint16_t& status, int32_t timeout) noexcept
{
    return EepromAccess(ctx, By::Station, station).Wait(status, timeout);
}

std::optional<uint64_t> ec_eeprom_read_ap(EcContext& ctx, uint16_t position, uint16_t word,
                                          int32_t timeout) noexcept
{
    return EepromAccess(ctx, By::Position, position).Read(word, timeout);
}

std::optional<uint64_t> ec_eeprom_read_fp(EcContext& ctx, uint16_t station, uint16_t word,
                                          int32_t timeout) noexcept
{
    return EepromAccess(ctx, By::Station, station).Read(word, timeout);
}

std::optional<uint64_t> ec_eeprom_read(EcContext& ctx, uint16_t slave, uint16_t word,
                                       int32_t timeout) noexcept
{
    return AsMaster(ctx, slave, [&](EepromAccess& eeprom) { return eeprom.Read(word, timeout); });
}

bool ec_eeprom_write_ap(EcContext& ctx, uint16_t position, uint16_t word, uint16_t data,
                        int32_t timeout) noexcept
{
    return EepromAccess(ctx, By::Position, position).Write(word, data, timeout);
}

bool ec_eeprom_write_fp(EcContext& ctx, uint16_t station, uint16_t word, uint16_t data,
                        int32_t timeout) noexcept
{
    return EepromAccess(ctx, By::Station, station).Write(word, data, timeout);
}

bool ec_eeprom_write(EcContext& ctx, uint16_t slave, uint16_t word, uint16_t data, int32_t timeout) noexcept
{
    return AsMaster(ctx, slave, [&](EepromAccess& eeprom) { return eeprom.Write(word, data, timeout); });
}

bool ec_eeprom_read_request(EcContext& ctx, uint16_t slave, uint16_t word) noexcept
{
    return AsMaster(ctx, slave, [&](EepromAccess& eeprom) { return eeprom.Request(word); });
}

std::optional<uint32_t> ec_eeprom_read_fetch(EcContext& ctx, uint16_t slave, int32_t timeout) noexcept
{
    if (!IsSlave(ctx, slave))
        return std::nullopt;
    // Does not change the owner, as the request has already done so. The lock is free between the
    // two calls unless the caller holds it, and another read of this slave in that gap would
    // replace the data.
    return EepromAccess(ctx, By::Station, ctx.slaves[slave].station_address).Fetch(timeout);
}

std::optional<size_t> ec_eeprom_dump(EcContext& ctx, uint16_t slave, Bytes buffer) noexcept
{
    // Spans the loop, so the first read takes the EEPROM once and every way out, a failed read
    // included, returns it.
    const EepromLoan loan(ctx, slave);
    size_t size = 0;
    for (uint16_t word = kSiiCategories; word <= kLastDumpedWord && size < buffer.size();)
    {
        const std::optional<uint64_t> data = ec_eeprom_read(ctx, slave, word, kTimeoutEeprom);
        if (!data)
            return std::nullopt;
        // Looked up only after a successful read, which proves the slave number valid. 8 bytes
        // advance the address by 4 words, 4 bytes by 2.
        const size_t step = EepromReadBytes(ctx.slaves[slave]);
        size += CopyBytes(buffer.subspan(size), BytesOf(*data).first(step));
        word = static_cast<uint16_t>(word + step / sizeof(uint16_t));
        // Tested after the copy, so the blank itself is part of the returned size. Only the low 4
        // bytes count, which both read widths fill.
        if (static_cast<uint32_t>(*data) == kBlank)
            break;
    }
    return size;
}

// The lock is taken before the owner is read, in the order of the members, so the answer holds for
// the whole scope.
EepromLoan::EepromLoan(EcContext& ctx, uint16_t slave) noexcept
    : m_ctx(ctx), m_slave(slave), m_lock(LockSlave(ctx, slave)),
      m_fromPdi(IsSlave(ctx, slave) && ctx.slaves[slave].eeprom_pdi_owned)
{
}

EepromLoan::~EepromLoan()
{
    // The lock is still held here, since members are destroyed after this body. If nothing fetched
    // the EEPROM meanwhile, the call finds it with the PDI and sends nothing.
    if (m_fromPdi)
        ec_eeprom_to_pdi(m_ctx, m_slave);
}

} // namespace ravo
