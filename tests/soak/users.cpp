/*
 * Works the library from several sides at once: axes that move, SDOs that are written and read
 * back, digital and analog outputs, and a peer that writes the shared output image directly. Work
 * runs while faults last, so it mostly judges only what a call reported as done; Check compares
 * the last values with the simulated slaves themselves. Two fields of the machine say which
 * comparisons hold: a changed powerLosses excuses a value that is gone, and peerOwnsOutputs tells
 * whether the outputs follow the library's calls or the peer's noise.
 */
#include "tests/soak/users.h"

#include "platform/named_mapping.h"
#include "platform/named_mutex.h"

namespace ravo::test
{
namespace
{

using platform::SleepFor;

class AxisUser final : public User
{
public:
    AxisUser(Machine& machine, uint32_t seed, uint32_t axis)
        : User(machine, seed), m_axis(axis), m_drive(machine.segment[kFirstDrive + axis].Drive())
    {
        ecmSxCfg_SetSpeedPatt_Time(kNet, axis, RAVO_SPEED_S_CURVE, 0, 0, kWorkSpeed, 0.03, 0.03, nullptr);
    }

    void Work() override
    {
        SleepFor(m_dice.UpTo(20ms));
        // An axis that is on is still switched again once in 20 times. Of the other 19, about a
        // third jog and the rest move to a target.
        if (!IsOn() || m_dice.OneIn(20))
            SwitchOn();
        else if (m_dice.OneIn(3))
            Jog();
        else
            Move();
    }

    void Check() override
    {
        if (!IsOn())
            SwitchOn();
        // A jog leaves no target behind and a power cut may turn the motor, so the check makes a
        // move of its own before it compares positions.
        EXPECT_TRUE(Move()) << "axis " << m_axis << " gives " << m_error;
        Cycles(3);
        EXPECT_EQ(m_drive.Position(), m_target) << "axis " << m_axis;
        // The drive's jump limit is kLargestStep, so a single larger step during the mishaps is
        // enough to fail here.
        EXPECT_EQ(m_drive.JumpCount(), 0U) << "axis " << m_axis << " took " << m_drive.LargestStep();
    }

private:
    bool IsOn() const { return (ecmSxSt_GetFlags(kNet, m_axis, nullptr) & RAVO_FLAG_SERVO_ON) != 0; }

    void SwitchOn()
    {
        // Off first, then the alarm reset, so that the last call switches on from the same state
        // whatever a fault has left behind.
        ecmSxCtl_SetSvon(kNet, m_axis, 0, nullptr);
        ecmSxCtl_ResetAlm(kNet, m_axis, nullptr);
        const uint32_t command = ecmSxCtl_SetSvon(kNet, m_axis, 1, nullptr);
        // A return of 0 gives no command to wait for and is let pass here; if the axis stays off,
        // the move in Check shows it.
        EXPECT_TRUE(command == 0 ||
                    Eventually([&] { return ecNet_IsCmdIdxCompt(kNet, command, nullptr); }, 60s));
        Cycles(5);
    }

    void Jog()
    {
        ecmSxMot_VMoveStart(kNet, m_axis, m_dice.From(0, 1), nullptr);
        SleepFor(m_dice.UpTo(200ms));
        ecmSxMot_Stop(kNet, m_axis, m_dice.From(RAVO_STOP_IMMEDIATE, RAVO_STOP_DECELERATE), 1, nullptr);
    }

    // The last step of a move may still be on its way when the call returns.
    bool Move()
    {
        // Taken before the position is read, so that a power cut at any later point changes the
        // count. A cut shifts the motor by up to 100,000, far beyond the tolerance of one step,
        // and the comparison below would then blame the library. The result still says only what
        // the call reported.
        const unsigned losses = m_machine.powerLosses;
        m_target = m_drive.Position() + m_dice.From(-15'000, 15'000);
        if (ecmSxMot_MoveTo(kNet, m_axis, m_target, &m_error) == 0)
            return false;
        if (losses == m_machine.powerLosses)
        {
            EXPECT_NEAR(m_drive.Position(), m_target, kLargestStep) << "axis " << m_axis;
        }
        return true;
    }

    const uint32_t m_axis;
    sim::Drive& m_drive;
    int32_t m_target = 0;
    int32_t m_error = RAVO_OK;
};

// Writes ever new values to an object of its own, so that an old answer cannot pass for a new one.
class SdoUser final : public User
{
public:
    SdoUser(Machine& machine, uint32_t seed, uint16_t slave, uint16_t index)
        : User(machine, seed), m_slave(slave), m_index(index)
    {
    }

    void Work() override
    {
        SleepFor(m_dice.UpTo(20ms));
        WriteAndRead();
    }

    void Check() override { EXPECT_TRUE(WriteAndRead()) << "slave " << m_slave; }

private:
    bool WriteAndRead()
    {
        // A number has 4 bytes, which fit into the SDO request itself. A string has at least 5, so
        // that it takes the normal transfer, in segments where the mailbox is too small for it.
        sim::Bytes value(m_index >= kStringObject ? m_dice.From(5, RAVO_MAX_SDO_BYTES) : 4);
        std::ranges::generate(value, [&] { return static_cast<uint8_t>(m_dice.Any()); });
        const auto size = static_cast<int32_t>(value.size());
        const unsigned losses = m_machine.powerLosses;
        const auto expectValue = [&](const sim::Bytes& found, const char* where)
        {
            // A power cut puts the object back to its default, at any moment between the write and
            // the comparison. The transfer itself may still have been reported rightly, so only
            // the value is excused.
            if (losses == m_machine.powerLosses)
            {
                EXPECT_EQ(found, value) << where << " slave " << m_slave << ", object " << m_index;
            }
        };

        if (ecSlv_WriteCoeSdo_A(kNet, m_slave, m_index, 0, 0, size, value.data(), nullptr) == 0)
            return false;
        expectValue(m_machine.segment[m_slave].Objects().Value(m_index), "in");

        sim::Bytes read(RAVO_MAX_SDO_BYTES);
        int32_t error = RAVO_OK;
        const int32_t length =
            ecSlv_ReadCoeSdo_A(kNet, m_slave, m_index, 0, 0, RAVO_MAX_SDO_BYTES, read.data(), &error);
        if (error != RAVO_OK)
            return false;
        // Cut to the reported length, so that the comparison catches a wrong length as well as
        // wrong bytes.
        read.resize(length);
        expectValue(read, "read from");
        return true;
    }

    const uint16_t m_slave;
    const uint16_t m_index;
};

// Four outputs, which are wired to the inputs of the same numbers. Two such users share a byte.
class DigitalUser final : public User
{
public:
    DigitalUser(Machine& machine, uint32_t seed, uint32_t first, uint16_t slave, int shift)
        : User(machine, seed), m_first(first), m_slave(slave), m_shift(shift)
    {
    }

    void Work() override
    {
        m_bits = m_dice.From(0, kMask);
        // Must succeed even while a fault lasts, unlike an SDO or a move, whose failure Work
        // accepts.
        EXPECT_TRUE(ecdoPutMulti(kNet, m_first, kCount, m_bits, nullptr));
        ecdiGetMulti(kNet, m_first, kCount, nullptr);
        SleepFor(m_dice.UpTo(50ms));
    }

    void Check() override
    {
        if (m_machine.peerOwnsOutputs)
            return;
        // The shift binds tighter than the mask: with 0xA5 in the byte, a shift of 0 gives 0x5 and
        // a shift of 4 gives 0xA. So each of the two users of the byte module sees its own half,
        // and a write that spoils the neighbour's half shows up in the neighbour's check.
        EXPECT_EQ(m_machine.segment[m_slave].Outputs().at(0) >> m_shift & kMask, m_bits)
            << "from " << m_first;
        EXPECT_EQ(ecdiGetMulti(kNet, m_first, kCount, nullptr), m_bits) << "from " << m_first;
    }

private:
    static constexpr uint8_t kCount = 4;
    static constexpr uint32_t kMask = 0xF;

    const uint32_t m_first;
    const uint16_t m_slave;
    const int m_shift;
    uint32_t m_bits = 0;
};

class AnalogUser final : public User
{
public:
    using User::User;

    void Work() override
    {
        m_value = m_dice.From(INT16_MIN, INT16_MAX);
        EXPECT_TRUE(ecaoSetChanVal_I(kNet, 0, m_value, nullptr));
        SleepFor(m_dice.UpTo(50ms));
    }

    void Check() override
    {
        if (m_machine.peerOwnsOutputs)
            return;
        EXPECT_EQ(sim::Get<int16_t>(m_machine.segment[kAnalogModule].Outputs()), m_value);
        EXPECT_EQ(ecaiGetChanVal_I(kNet, 0, nullptr), m_value);
    }

private:
    int32_t m_value = 0;
};

// Writes noise over all outputs, those of the drives too, which must never get it. It opens the shared
// objects for itself, as another process would.
class Peer final : public User
{
public:
    Peer(Machine& machine, uint32_t seed) : User(machine, seed)
    {
        EXPECT_TRUE(m_mapping.Open("RavoSWECatMaster_GM", 13'777'792));
        EXPECT_TRUE(m_mutex.Open("RAVOSWECATMASTER_SHARED_MUTEX"));
    }

    void Work() override
    {
        {
            // The inner block ends the lock before the long sleep; otherwise the library would be
            // shut out of the shared memory for most of the time. One time in ten the lock is held
            // up to 20 ms longer, to make the others wait for it.
            const platform::NamedLock lock(m_mutex, 10s);
            ASSERT_EQ(lock.Outcome(), platform::LockResult::Acquired);
            std::ranges::generate(m_written, [&] { return static_cast<uint8_t>(m_dice.Any()); });
            std::ranges::copy(m_written, &m_mapping.View()[kOutputsAt]);
            if (m_dice.OneIn(10))
                SleepFor(m_dice.UpTo(20ms));
        }
        SleepFor(1ms + m_dice.UpTo(50ms));
    }

    // The byte module has the second byte of each image.
    void Check() override
    {
        if (!m_machine.peerOwnsOutputs)
            return;
        const platform::NamedLock lock(m_mutex, 10s);
        // The byte is compared at the slave's outputs and again in the input image, where the
        // wiring brings it back.
        EXPECT_EQ(m_machine.segment[kByteModule].Outputs().at(0), m_written[1]);
        EXPECT_EQ(m_mapping.View()[kInputsAt + 1], m_written[1]);
    }

private:
    static constexpr size_t kInputsAt = 1'708'164;
    static constexpr size_t kOutputsAt = 1'710'212;

    platform::NamedMapping m_mapping;
    platform::NamedMutex m_mutex;
    std::array<uint8_t, 128> m_written{};
};

} // namespace

std::vector<std::unique_ptr<User>> MakeUsers(Machine& machine, Dice& dice)
{
    std::vector<std::unique_ptr<User>> users;
    // The axes must come first, for the soak's constructor checks users[0] and users[1] as the
    // axes. Each user takes one seed from the dice, so a change of this order changes everyone's
    // work for a given SOAK_SEED.
    for (uint32_t axis = 0; axis < kDrives; ++axis)
        users.push_back(std::make_unique<AxisUser>(machine, dice.Any(), axis));
    users.push_back(std::make_unique<SdoUser>(machine, dice.Any(), kAnalogModule, kNumberObject));
    users.push_back(std::make_unique<SdoUser>(machine, dice.Any(), kFirstDrive, kStringObject));
    users.push_back(std::make_unique<SdoUser>(machine, dice.Any(), kStringModule, kNumberObject));
    users.push_back(std::make_unique<SdoUser>(machine, dice.Any(), kStringModule, kStringObject));
    // Outputs 0 to 3 are the nibble module's; 4 to 7 and 8 to 11 are the low and high half of the
    // byte module's one byte.
    users.push_back(std::make_unique<DigitalUser>(machine, dice.Any(), 0, kNibbleModule, 0));
    users.push_back(std::make_unique<DigitalUser>(machine, dice.Any(), 4, kByteModule, 0));
    users.push_back(std::make_unique<DigitalUser>(machine, dice.Any(), 8, kByteModule, 4));
    users.push_back(std::make_unique<AnalogUser>(machine, dice.Any()));
    users.push_back(std::make_unique<Peer>(machine, dice.Any()));
    return users;
}

} // namespace ravo::test
