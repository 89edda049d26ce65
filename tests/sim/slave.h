// One slave: its controller, and the firmware that runs the AL state machine and the process data.
//
// As on hardware:
// - the mailbox works from PRE-OP on, and process data count in the working counter from SAFE-OP on;
// - outputs take effect only in OP, and count in SAFE-OP with the error flag only on some devices;
// - with the error flag, a request without the acknowledge bit is ignored, unless it is for INIT;
// - a slave with outputs and a running watchdog goes to OP only once outputs have reached it in SAFE-OP;
// - inputs change between frames, so a frame shows the effect of the one before it.
#pragma once

#include "tests/sim/coe.h"
#include "tests/sim/controller.h"
#include "tests/sim/drive.h"
#include "tests/sim/foe.h"
#include "tests/sim/mailbox.h"
#include "tests/sim/soe.h"

#include <memory>

namespace sim
{

constexpr uint16_t kInit = 1;
constexpr uint16_t kPreOp = 2;
constexpr uint16_t kBoot = 3;
constexpr uint16_t kSafeOp = 4;
constexpr uint16_t kOp = 8;
constexpr uint16_t kErrorFlag = 0x10;

// What a segment shares with its slaves.
struct SharedState
{
    bool watchdogs = IsTimeVirtual();
    bool rewired = true;
};

class Firmware;

// A write that reached a sync manager's registers, with the status the slave showed when it arrived.
struct SyncManagerWrite
{
    size_t syncManager;
    uint16_t status;
    bool operator==(const SyncManagerWrite&) const = default;
};

class Slave
{
public:
    Slave(const Device& device, SharedState& shared, Nanos clockOffset);
    ~Slave();

    // The state with the error flag, as the master would read it; 0 without power.
    uint16_t State();
    uint16_t StatusCode();
    // The latest 4,096 values that the AL status has taken since the first INIT.
    std::vector<uint16_t> StateHistory();
    // The latest 4,096 writes.
    std::vector<SyncManagerWrite> SyncManagerWrites();
    void ClearHistories(); // both

    // The process data of all its sync managers in a row, from bit 0. Outputs are zeros outside OP.
    Bytes Outputs();
    Bytes Inputs();
    void SetInputs(const Bytes& inputs, size_t firstByte = 0);
    // The last outputs that arrived, also in SAFE-OP, and how often some did.
    Bytes ReceivedOutputs();
    size_t OutputFrameCount();

    // The controller's memory, without the side effects and limits of an access by the master.
    Bytes Memory(uint16_t address, size_t size);
    void SetMemory(uint16_t address, const Bytes& bytes);
    template <class T>
    T Register(uint16_t address)
    {
        return Get<T>(Memory(address, sizeof(T)));
    }

    // These stay valid until Replace.
    sim::Eeprom& Eeprom();
    sim::Mailbox& Mailbox();
    sim::Dictionary& Objects();
    sim::Coe& Coe();
    sim::Foe& Foe();
    sim::Soe& Soe();
    sim::Drive& Drive();

    // Requests for the state get the error flag and this code, or no reaction at all, until AcceptStates.
    void RefuseState(uint16_t state, uint16_t statusCode = 0x0001);
    void IgnoreState(uint16_t state);
    void AcceptStates();
    // Falls to a lower state by itself, with the error flag unless the code is 0.
    void DropTo(uint16_t state, uint16_t statusCode = 0x001B);

    // The cable into port 0, which also cuts off the slaves behind. All keep their power.
    void Unplug();
    void Plug();
    // Loses registers, state and object values; keeps EEPROM, files, inputs and a drive's position.
    void PowerOff();
    void PowerOn();
    void PowerCycle();
    // Another device, just switched on, on the same cables.
    void Replace(const Device& device);

private:
    friend class Segment;

    Firmware& Current();

    SharedState& m_shared;
    Nanos m_clockOffset;
    std::unique_ptr<Firmware> m_firmware;
    bool m_plugged = true;
    bool m_powered = true;
};

} // namespace sim
