// The slave controller: registers and memory, addressing, FMMUs, sync managers, the EEPROM interface and
// the clock. The master reaches it by datagrams, the firmware through the calls further down.
//
// A datagram counts when at least one byte was really read or written. That leaves out read-only registers,
// the clock of a slave without one, an EEPROM interface given to the firmware, and a sync manager that is
// shut, full, empty, or entered against its direction or not at its first byte.
#pragma once

#include "tests/sim/eeprom.h"
#include "tests/sim/frame.h"
#include "tests/sim/layout.h"

#include <array>
#include <utility>

namespace sim
{

namespace reg
{
constexpr uint16_t kType = 0x0000;
constexpr uint16_t kFmmuCount = 0x0004;
constexpr uint16_t kSyncManagerCount = 0x0005;
constexpr uint16_t kRamSize = 0x0006;
constexpr uint16_t kPortDescriptor = 0x0007;
constexpr uint16_t kFeatures = 0x0008;
constexpr uint16_t kStation = 0x0010;
constexpr uint16_t kAlias = 0x0012;
constexpr uint16_t kDlControl = 0x0100;
constexpr uint16_t kAliasEnable = 0x0103;
constexpr uint16_t kDlStatus = 0x0110;
constexpr uint16_t kAlControl = 0x0120;
constexpr uint16_t kAlStatus = 0x0130;
constexpr uint16_t kAlStatusCode = 0x0134;
constexpr uint16_t kPdiControl = 0x0140;
constexpr uint16_t kEventMask = 0x0200;
constexpr uint16_t kErrorCounters = 0x0300;
constexpr uint16_t kWatchdogDivider = 0x0400;
constexpr uint16_t kPdiWatchdogTime = 0x0410;
constexpr uint16_t kWatchdogTime = 0x0420;
constexpr uint16_t kWatchdogCounter = 0x0442;
constexpr uint16_t kEepromConfig = 0x0500;
constexpr uint16_t kEepromPdiAccess = 0x0501;
constexpr uint16_t kEepromControl = 0x0502;
constexpr uint16_t kEepromAddress = 0x0504;
constexpr uint16_t kEepromData = 0x0508;
constexpr uint16_t kFmmus = 0x0600;
constexpr uint16_t kSyncManagers = 0x0800;
constexpr uint16_t kReceiveTimes = 0x0900;
constexpr uint16_t kSystemTime = 0x0910;
constexpr uint16_t kLocalReceiveTime = 0x0918;
constexpr uint16_t kTimeOffset = 0x0920;
constexpr uint16_t kTimeDelay = 0x0928;
constexpr uint16_t kSpeedCounter = 0x0930;
constexpr uint16_t kTimeFilters = 0x0934;
constexpr uint16_t kCyclicUnit = 0x0980;
constexpr uint16_t kClockEnd = 0x0A00;
constexpr uint16_t kDigitalOutputs = 0x0F00; // from here on, plain memory
constexpr uint16_t kProcessRam = 0x1000;
} // namespace reg

constexpr size_t kFmmus = 8;

// When a frame reaches each port, counted from its sending; nothing for a port without a link.
using PortTimes = std::array<std::optional<Nanos>, 4>;

class Controller
{
public:
    Controller(const Device& device, size_t memorySize, Eeprom& eeprom, Nanos clockOffset);

    void PowerOn(Nanos now);
    void SetPorts(const PortTimes& ports);
    const PortTimes& Ports() const { return m_ports; }

    // What a passing datagram asks of this slave. Positions count up on the way.
    enum class Task
    {
        None,
        Read,
        Write,
        Swap,
        Logical
    };
    Task Examine(Datagram& datagram) const;
    void Execute(Task task, Datagram& datagram, std::span<uint8_t> data, Nanos now);

    // The firmware's side.
    std::span<uint8_t> Memory() { return m_memory; }
    void RefreshRegisters(Nanos now);
    void Decode();
    bool TakeStateRequest() { return std::exchange(m_stateRequested, false); }
    bool TakeSettingsChange() { return std::exchange(m_settingsChanged, false); }
    Nanos WatchdogTime() const;

    bool IsSetUpAs(size_t syncManager, const Channel& channel) const;
    // Whether an FMMU moves process data of the channel in its direction.
    bool IsMapped(const Channel& channel) const;
    bool FeedsWatchdog(size_t syncManager) const;
    void Shut(size_t syncManager, bool shut);
    std::span<uint8_t> Buffer(const Channel& channel);
    // Set when the master has written the last byte, cleared when it has read it.
    bool IsFull(size_t syncManager) const { return m_syncManagers[syncManager].full; }
    void SetFull(size_t syncManager, bool full);
    bool IsRepeatRequested(size_t syncManager) const;
    void AcknowledgeRepeat(size_t syncManager);

private:
    struct SyncManager
    {
        size_t start = 0;
        size_t end = 0; // the same as start while it is disabled
        bool isMailbox = false;
        bool masterWrites = false;
        bool shut = false;
        bool entered = false;
        bool full = false;
    };

    struct Fmmu
    {
        uint64_t firstBit; // logical
        uint64_t endBit;
        size_t physicalBit;
        bool reads;
        bool writes;
    };

    template <class Move>
    bool Access(size_t start, size_t end, bool write, Move move);
    bool Admit(size_t syncManager, size_t start, size_t end, bool write);
    void Empty(size_t syncManager);
    bool Read(size_t address, std::span<uint8_t> data, bool merge, Nanos now);
    bool Write(size_t address, View data, Nanos now);
    bool Map(const Fmmu& fmmu, uint32_t logicalAddress, std::span<uint8_t> data, bool write);

    bool WriteRegisters(size_t address, View data, Nanos now);
    bool WriteRegister(size_t address, uint8_t value);
    bool WriteSyncManagerRegister(size_t address, uint8_t value);
    void LatchReceiveTimes(Nanos now);
    uint64_t LocalTime(Nanos now, size_t port) const;

    bool MasterHasEeprom() const;
    bool WriteEepromRegister(size_t address, uint8_t value);
    void StartEepromCommand(uint8_t control, bool writeEnabled, Nanos now);
    void FinishEepromCommand(Nanos now);
    void LoadConfiguration();

    // What every frame looks at comes first.
    uint16_t m_station = 0;
    std::optional<uint16_t> m_alias;
    std::vector<Fmmu> m_fmmus;
    std::array<SyncManager, kSyncManagers> m_syncManagers{};
    size_t m_syncManagersInUse = 0;
    bool m_stateRequested = false;
    bool m_settingsChanged = false;
    Bytes m_memory;

    const Device& m_device;
    Eeprom& m_eeprom;
    std::optional<uint8_t> m_eepromCommand;
    BusyTime m_eepromWork;
    PortTimes m_ports{};
    Nanos m_clockOffset;
    Nanos m_poweredAt{};
};

} // namespace sim
