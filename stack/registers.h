// The slave controller's registers and their bits, the AL states, and the stack's standard time-outs.
#pragma once

#include <cstdint>

namespace ravo
{

// ---- Time-outs, in microseconds

constexpr int32_t kTimeoutFrame = 2'000;                // one round trip; then a frame is sent again
constexpr int32_t kTimeoutRegister = 3 * kTimeoutFrame; // a register access with three tries
constexpr int32_t kTimeoutSafe = 10 * kTimeoutFrame;    // a frame that must not be missed
constexpr int32_t kTimeoutEeprom = 20'000;              // one EEPROM command
constexpr int32_t kTimeoutMailboxSend = 20'000;         // until a slave's mailbox is free
constexpr int32_t kTimeoutMailboxReceive = 700'000;     // until a slave answers through its mailbox
constexpr int32_t kTimeoutState = 2'000'000;            // one step of the AL state machine

// ---- AL control and AL status words

constexpr uint16_t kAlNone = 0; // no answer
constexpr uint16_t kAlInit = 1;
constexpr uint16_t kAlPreOp = 2;
constexpr uint16_t kAlBoot = 3;
constexpr uint16_t kAlSafeOp = 4;
constexpr uint16_t kAlOp = 8;
constexpr uint16_t kAlStateMask = 0x0F;
constexpr uint16_t kAlError = 0x10;       // in the status
constexpr uint16_t kAlAcknowledge = 0x10; // in the control word

// ---- Registers

constexpr uint16_t kRegType = 0x0000;
constexpr uint16_t kRegPortDescriptor = 0x0007;
constexpr uint16_t kRegFeatures = 0x0008;
constexpr uint16_t kRegStationAddress = 0x0010;
constexpr uint16_t kRegStationAlias = 0x0012;
constexpr uint16_t kRegDlControl = 0x0100;
constexpr uint16_t kRegDlPortControl = 0x0101;
constexpr uint16_t kRegDlAliasControl = 0x0103;
constexpr uint16_t kRegDlStatus = 0x0110;
constexpr uint16_t kRegAlControl = 0x0120;
constexpr uint16_t kRegAlStatus = 0x0130;
constexpr uint16_t kRegAlStatusCode = 0x0134;
constexpr uint16_t kRegPdiControl = 0x0140;
constexpr uint16_t kPdiDeviceEmulation = 0x0100; // the controller itself shows the state asked for
constexpr uint16_t kRegEventMask = 0x0200;
constexpr uint16_t kRegErrorCounters = 0x0300;
constexpr uint16_t kRegWatchdogTime = 0x0420;    // process data; 0 switches the watchdog off
constexpr uint16_t kRegWatchdogCounter = 0x0442; // process data
constexpr uint16_t kRegEepromConfig = 0x0500;
constexpr uint16_t kRegEepromControl = 0x0502; // the status when read
constexpr uint16_t kRegEepromData = 0x0508;
constexpr uint16_t kRegDcReceiveTime = 0x0900; // of port 0; a write latches all ports
constexpr uint16_t kRegDcSystemTime = 0x0910;
constexpr uint16_t kRegDcLocalTime = 0x0918;
constexpr uint16_t kRegDcOffset = 0x0920;
constexpr uint16_t kRegDcDelay = 0x0928;
constexpr uint16_t kRegDcSpeedCounter = 0x0930;
constexpr uint16_t kRegDcFilterDepth = 0x0934;
constexpr uint16_t kRegDcCyclicUnit = 0x0980;
constexpr uint16_t kRegDcActivation = 0x0981;
constexpr uint16_t kRegDcStartTime = 0x0990;
constexpr uint16_t kRegDcSync0Cycle = 0x09A0;
constexpr uint16_t kRegDcSync1Cycle = 0x09A4;

constexpr uint16_t RegFmmu(unsigned number) noexcept
{
    return static_cast<uint16_t>(0x0600 + 16 * number);
}

constexpr uint16_t RegSm(unsigned number) noexcept
{
    return static_cast<uint16_t>(0x0800 + 8 * number);
}

// Its activate register follows, and then its PDI control register.
constexpr uint16_t RegSmStatus(unsigned number) noexcept
{
    return static_cast<uint16_t>(RegSm(number) + 5);
}

constexpr uint16_t RegSmActivate(unsigned number) noexcept
{
    return static_cast<uint16_t>(RegSm(number) + 6);
}

// ---- Bits and values

constexpr uint16_t kFeatureDc = 0x0004;

constexpr uint8_t kEepromToMaster = 0; // kRegEepromConfig
constexpr uint8_t kEepromToPdi = 1;
constexpr uint8_t kEepromForceMaster = 2;

constexpr uint16_t kEepromReads8Bytes = 0x0040; // kRegEepromControl
constexpr uint16_t kEepromNack = 0x2000;
constexpr uint16_t kEepromWriteRefused = 0x4000;
constexpr uint16_t kEepromErrors = 0x7800;
constexpr uint16_t kEepromBusy = 0x8000;

constexpr uint32_t kSmEnable = 0x00010000; // EcSm::flags
constexpr uint32_t kSmFlagsMailboxWrite = kSmEnable | 0x26;
constexpr uint32_t kSmFlagsMailboxRead = kSmEnable | 0x22;

// ---- Addresses

constexpr uint16_t kStationBase = 0x1000; // the slave at position n has the station address kStationBase + n

// The auto-increment address of the slave at a position, counted from 1.
constexpr uint16_t PositionAddress(unsigned slave) noexcept
{
    return static_cast<uint16_t>(1 - slave);
}

} // namespace ravo
