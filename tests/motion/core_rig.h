// The motion core on a network block filled in by hand, without a network or a thread. Its drives are ideal:
// enabled when told to be, and at their target one cycle later.
//
//     CoreRig rig(2);                       // axes 0 and 1, servo on, at 0
//     rig.Move(0, 1000);
//     rig.RunToRest(0);
#pragma once

#include "motion/axis_state.h"
#include "motion/drive_binding.h"
#include "motion/drive_objects.h"
#include "motion/drive_position.h"
#include "motion/motion_cycle.h"
#include "motion/motion_job.h"
#include "motion/status_image.h"
#include "stack/context.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace ravo::test
{

// Builds a simulated network in the engine's own block and steps the motion core through it. The
// slave plans are laid out one after another in the input and output images, and the drive layer
// then builds its map and its axes from them. From there a test starts a motion and calls Cycle,
// which lets the drives answer the last outputs before the core computes the next ones, and reads
// the result from the output and status images. The block, the stack's slave table and the axes
// are shared by all rigs, so one rig has to be gone before the next is built.
constexpr int32_t kNet = 0;

struct MappedObject
{
    uint16_t index;
    uint8_t bits;
};

struct SlavePlan
{
    // The low byte less one is the axis: 1 gives axis 0 and 0x0103 gives axis 2, while 0 gives
    // none.
    uint16_t alias = 0;
    // In this order the objects begin at bytes 0, 2, 6, 7 and 11 of the slave's outputs and take
    // 13 bytes.
    std::vector<MappedObject> outputs{{0x6040, 16}, {0x607A, 32}, {0x6060, 8}, {0x60FF, 32}, {0x6071, 16}};
    std::vector<MappedObject> inputs{{0x6041, 16}, {0x6064, 32}, {0x603F, 16},
                                     {0x60FD, 32}, {0x606C, 32}, {0x6077, 16}};
    uint32_t vendor = 0x1234;
};

class CoreRig
{
public:
    static constexpr uint16_t kEnabled = 0x0237;
    static constexpr uint16_t kDisabled = 0x0231;

    // Drives with the default objects as axes 0 upwards, switched on.
    explicit CoreRig(uint16_t axes) : CoreRig(Drives(axes))
    {
        for (uint16_t axis = 0; axis < axes; ++axis)
            ServoOn(axis);
    }

    // These slaves, in OP and untouched by any command.
    explicit CoreRig(const std::vector<SlavePlan>& slaves)
    {
        // Entry counts and offsets build up from zero in AddSlave and Map, so whatever an earlier
        // rig left has to go first.
        std::memset(static_cast<void*>(&block), 0, sizeof block);
        ec_slave_table.fill({});
        g_numNetworks = 1;
        theApp.m_mirror.ReleaseOutputs();
        block.slaveCount = static_cast<uint32_t>(slaves.size());
        SetAlState(0, RAVO_AL_OP);
        // In ascending order, since a slave's bytes begin where those of the slave before it end.
        // Slave 0 has none, so slave 1 begins at 0.
        for (size_t i = 0; i < slaves.size(); ++i)
            AddSlave(static_cast<uint16_t>(i + 1), slaves[i]);

        AxisPdo_MarkDrives(kNet);
        AxisPdo_Reset();
        AxisPdo_BuildMap(kNet);
        ecmMot_InitNet(kNet);
        AxisPdo_PublishAxes(kNet);
    }

    ~CoreRig() { AxisPdo_WithdrawAxes(); }
    CoreRig(const CoreRig&) = delete;
    CoreRig& operator=(const CoreRig&) = delete;

    static std::vector<SlavePlan> Drives(uint16_t count)
    {
        std::vector<SlavePlan> slaves(count);
        for (uint16_t i = 0; i < count; ++i)
            slaves[i].alias = i + 1;
        return slaves;
    }

    static AxisParam& Param(uint32_t axis) { return ecmAx_GetParam(kNet, axis); }
    static AxisState& State(uint32_t axis) { return ecmAx_GetState(kNet, axis); }

    // With the axis's own pattern.
    static void Jog(uint32_t axis, int dir = 1)
    {
        // A failed ASSERT leaves this helper, not the test that called it.
        ASSERT_EQ(ecmMot_StartJog(kNet, axis, Param(axis).Patt, dir), 0);
    }

    static void Move(uint32_t axis, double value, bool absolute = false)
    {
        ASSERT_EQ(ecmMot_StartMove(kNet, axis, Param(axis).Patt, value, absolute), 0);
    }

    // The core's block and the stack's table both hold the state, and a drive counts as in OP
    // while the two agree. A test that needs them to differ writes one of them directly.
    void SetAlState(uint16_t slave, uint16_t state)
    {
        block.slave[slave].alState = state;
        ec_slave_table[slave].state = state;
    }

    void ServoOn(uint32_t axis)
    {
        // Lets the core read the actual position, which the command is then set to.
        Cycle();
        AxisPdo_ClaimOutputs(kNet, axis);
        // The command has to be level with the actual position before the next cycle, because Obey
        // then takes the enabled drive straight to the target in the image.
        AxisPdo_SyncCommandToActual(kNet, axis);
        AxisPdo_SetControlword(kNet, axis, 0x000F);
        Cycle();
    }

    // One exchange and the core's part of the cycle.
    void Cycle(int count = 1)
    {
        for (; count > 0; --count)
        {
            // The drives answer what the core put out in the cycle before, so an actual position
            // is one cycle older than its target.
            for (const uint16_t axis : ActiveAxes())
            {
                if (!scripted[axis])
                    Obey(axis);
            }
            MotionCycle(kNet, true);
        }
    }

    // Gives the state or the stop reason that the axis then reports.
    int RunToRest(uint32_t axis, int maxCycles = 100'000)
    {
        // At least one cycle runs, so a limit of 1 means exactly one. Running and waiting states
        // are positive; an axis that follows a master therefore goes on to the limit and gives 13.
        do
            Cycle();
        while (Reported(axis) > 0 && --maxCycles > 0);
        return Reported(axis);
    }

    // An axis's objects, found without the drive layer.
    template <class T>
    T Output(uint32_t axis, uint16_t index) const
    {
        return LoadLe<T>(block.outImage, Find(m_outputs[axis], index));
    }

    // T is not deduced from the value, so the caller has to name it and with it the number of
    // bytes written.
    template <class T>
    void SetInput(uint32_t axis, uint16_t index, std::type_identity_t<T> value)
    {
        StoreLe<T>(block.inImage, Find(m_inputs[axis], index), value);
    }

    template <class T>
    T Status(uint32_t axis, size_t offset) const
    {
        return LoadLe<T>(block.statusImage, block.axis[axis].statusOffset + offset);
    }

    int32_t Target(uint32_t axis) const { return Output<int32_t>(axis, 0x607A); }
    int Reported(uint32_t axis) const { return Status<int16_t>(axis, 2); }
    int32_t Command(uint32_t axis) const { return Status<int32_t>(axis, 8); }
    int32_t Actual(uint32_t axis) const { return Status<int32_t>(axis, 12); }

    NetBlock& block = *CRavoSWEcatEngineApp::GetNetBlock(kNet);
    std::array<bool, kMaxAxes> scripted{}; // the test sets this drive's statusword and position itself

private:
    struct Place
    {
        uint16_t index;
        size_t offset;
    };

    // Beyond the image for an object that is not there.
    static size_t Find(const std::vector<Place>& places, uint16_t index)
    {
        for (const Place& place : places)
        {
            if (place.index == index)
                return place.offset;
        }
        return kImageSize;
    }

    // One PDO on sync manager `sm`, which the stack's record gives the length of the objects.
    static std::vector<Place> Map(const std::vector<MappedObject>& objects, SiiPdoMap& map, uint32_t start,
                                  uint16_t& bits, uint32_t& bytes, EcSlave& device, uint8_t sm)
    {
        std::vector<Place> places;
        uint32_t bit = 0;
        for (const MappedObject& object : objects)
        {
            map.pdoCount = 1;
            map.syncManager[1] = sm;
            // PDOs and their entries both count from 1. An object that comes after 17 bits is
            // entered at byte 2, bit 1.
            map.entry[1][++map.entryCount[1]] = {
                object.index, 0, 0, 0, object.bits, 0, bit / 8, static_cast<uint16_t>(bit % 8), 0};
            // A place keeps the byte alone, which is exact for objects that begin on a byte
            // boundary.
            places.push_back({object.index, start + bit / 8});
            bit += object.bits;
        }
        // Without objects the loop leaves the PDO count at 0, and the sizes here come out as 0
        // too.
        map.smBitSize[sm] = static_cast<uint16_t>(bit);
        bits = static_cast<uint16_t>(bit);
        bytes = (bit + 7) / 8;
        device.sm_type[sm] = sm == 2 ? kSmOutputs : kSmInputs;
        device.sm[sm].length = SmLengthFor(bit);
        return places;
    }

    void AddSlave(uint16_t slave, const SlavePlan& plan)
    {
        SlaveRecord& record = block.slave[slave];
        const SlaveRecord& before = block.slave[slave - 1];
        record.aliasAddr = plan.alias;
        record.vendorId = plan.vendor;
        record.outputs = before.outputs + before.outBytes;
        record.inputs = before.inputs + before.inBytes;
        record.fmmu[0].type = SlaveFmmu::kWrite;
        record.fmmu[1].type = SlaveFmmu::kRead;
        EcSlave& device = ec_slave_table[slave];
        auto outputs =
            Map(plan.outputs, record.rxMap, record.outputs, record.outBits, record.outBytes, device, 2);
        auto inputs = Map(plan.inputs, record.txMap, record.inputs, record.inBits, record.inBytes, device, 3);
        SetAlState(slave, RAVO_AL_OP);

        // Alias 0 wraps round to a huge number and fails the range check. Of two drives with the
        // same low byte the later one takes the places, which matches the drive layer's binding. A
        // slave without a controlword changes nothing here.
        const size_t axis = (plan.alias & 0xFFU) - 1;
        if (axis < kMaxAxes && Find(outputs, 0x6040) < kImageSize)
        {
            m_outputs[axis] = std::move(outputs);
            m_inputs[axis] = std::move(inputs);
        }
    }

    void Obey(uint32_t axis)
    {
        // The low four bits all set are the command to enable operation. Modes 9 and 10 go by
        // speed and torque, so there the position stays as the test set it.
        const bool enabled = (Output<uint16_t>(axis, 0x6040) & 0xF) == 0xF;
        SetInput<uint16_t>(axis, 0x6041, enabled ? kEnabled : kDisabled);
        if (enabled && Output<int8_t>(axis, 0x6060) <= 8)
            SetInput<int32_t>(axis, 0x6064, Target(axis));
    }

    std::array<std::vector<Place>, kMaxAxes> m_outputs;
    std::array<std::vector<Place>, kMaxAxes> m_inputs;
};

} // namespace ravo::test
