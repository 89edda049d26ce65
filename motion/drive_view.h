// One bound drive's window on the process images: what the drive layer's accessors are made of. The cycle's
// own code uses it directly, so that it checks an axis once and not at every object.
#pragma once

#include "motion/axis_records.h"
#include "motion/drive_table.h"
#include "state/image.h"

#include <cstdint>

namespace ravo
{

class DriveView
{
public:
    DriveView(int32_t net, AxisPdoEntry& entry) noexcept
        : m_block(*CRavoSWEcatEngineApp::GetNetBlock(net)), m_entry(entry)
    {
    }

    bool Has(RxObject object) const noexcept { return m_entry.abyRxEntry[object] != kNotMapped; }
    bool Has(TxObject object) const noexcept { return m_entry.abyTxEntry[object] != kNotMapped; }

    size_t Offset(RxObject object) const noexcept { return m_entry.nOutOffset + m_entry.abyRxEntry[object]; }
    size_t Offset(TxObject object) const noexcept { return m_entry.nInOffset + m_entry.abyTxEntry[object]; }

    // An object that is not mapped reads as 0.
    template <class T>
    T Read(RxObject object) const noexcept
    {
        return Has(object) ? image::Load<T>(m_block.outImage, Offset(object)) : T{};
    }

    template <class T>
    T Read(TxObject object) const noexcept
    {
        return Has(object) ? image::Load<T>(m_block.inImage, Offset(object)) : T{};
    }

    template <class T>
    int32_t Write(RxObject object, T value) const noexcept
    {
        if (!Has(object))
            return RAVO_ERR_NOT_MAPPED;
        image::Store<T>(m_block.outImage, Offset(object), value);
        return RAVO_OK;
    }

    bool StatusBit(unsigned bit) const noexcept { return HasBit(Read<uint16_t>(kTxStatusword), bit); }

    // The drive's digital inputs as RAVO_INPUT_ bits, wherever its maker and the axis's settings put them.
    uint16_t Inputs(const MioFlags& mio) const noexcept
    {
        const InputBits& bits = Bits();
        const auto word = Read<uint32_t>(kTxDigitalInputs);
        const auto input = [word](unsigned bit, uint32_t mask) { return HasBit(word, bit) ? mask : 0; };

        return static_cast<uint16_t>(
            input(LimitBit(mio, false), RAVO_INPUT_NEG_LIMIT) |
            input(LimitBit(mio, true), RAVO_INPUT_POS_LIMIT) | (word & RAVO_INPUT_HOME) |
            (bits.inPosition == kAlwaysOn ? uint32_t{RAVO_INPUT_IN_POSITION}
                                          : input(bits.inPosition, RAVO_INPUT_IN_POSITION)) |
            (word >> bits.firstGeneral << 4 & RAVO_INPUT_GENERAL) | input(bits.aux, RAVO_INPUT_AUX));
    }

    // One bit of Inputs(): RAVO_INPUT_POS_LIMIT or RAVO_INPUT_NEG_LIMIT.
    bool LimitInput(const MioFlags& mio, bool positive) const noexcept
    {
        return HasBit(Read<uint32_t>(kTxDigitalInputs), LimitBit(mio, positive));
    }

    const AxisPdoEntry& Entry() const noexcept { return m_entry; }

    int64_t ExtendedActual() const noexcept { return Widen(m_entry.nActualWraps, m_entry.nRawActual); }
    // Before any compensation.
    int64_t OffsetActual() const noexcept { return ExtendedActual() + m_entry.nActOffset; }
    // Counted like the offset actual position. The object must be mapped.
    int64_t ProbePosition() const noexcept
    {
        return NearActual(Read<int32_t>(kTxProbePosition)) + m_entry.nActOffset;
    }
    int64_t DriveCommand() const noexcept
    {
        return Widen(m_entry.nTargetWraps, Read<int32_t>(kRxTargetPosition));
    }

    // Of all the positions that the drive counts as `raw`, the one nearest to where it is.
    int64_t NearActual(int32_t raw) const noexcept
    {
        return ExtendedActual() + static_cast<int32_t>(int64_t{raw} - m_entry.nRawActual);
    }

    // Whether the target lies further from the actual position than the axis's window allows.
    bool IsOffTarget() const noexcept
    {
        const int64_t error = DriveCommand() - ExtendedActual();
        return error > m_entry.nPosWindow || -error > m_entry.nPosWindow;
    }

private:
    // Bits of object 0x60FD.
    struct InputBits
    {
        unsigned firstGeneral;
        unsigned inPosition;
        unsigned aux;
    };

    static constexpr unsigned kAlwaysOn = 32;
    static constexpr InputBits kStandardInputs{16, kAlwaysOn, 3};
    static constexpr InputBits kPanasonicInputs{19, 24, 23};

    const InputBits& Bits() const noexcept
    {
        return m_entry.nDriveFlags.panasonic ? kPanasonicInputs : kStandardInputs;
    }

    // The drive's own switch, or one of its general inputs.
    unsigned LimitBit(const MioFlags& mio, bool positive) const noexcept
    {
        const unsigned select = positive ? mio.posLimitInput : mio.negLimitInput;
        return select == 0 ? unsigned{positive} : Bits().firstGeneral + select - 1;
    }

    int64_t Widen(int32_t wraps, int32_t raw) const noexcept
    {
        return (int64_t{wraps} << 32) + raw - m_entry.nOriginOffset;
    }

    NetBlock& m_block;
    AxisPdoEntry& m_entry;
};

} // namespace ravo
