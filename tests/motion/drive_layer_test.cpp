// Binding, the drive's objects, its position model and the status image.
#include "tests/motion/core_rig.h"

#include "state/maker.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ravo::test
{
namespace
{

using testing::ElementsAre;
using testing::HasSubstr;

// Checks the layer between the core and the process images: which slave becomes which axis, where
// its objects lie, how counts become positions and how status is packed. The tests describe slaves
// as plans, let CoreRig build the images and compare bytes, or the values that the AxisPdo
// functions give. Positions exist in two forms, the 32-bit count the drive sees and a wider one
// that goes on counting past a wrap. Renaming a position changes the wide form and leaves the
// drive's target alone.
constexpr int64_t kWrap = int64_t{1} << 32;

// A slave with inputs and no outputs. Whole groups of 16 bytes become single 128-bit entries,
// which keeps the entry count low: 204 bytes are 12 entries of one byte and 12 of sixteen.
SlavePlan IoSlave(uint16_t alias, size_t inputBytes)
{
    SlavePlan slave{alias, {}, std::vector<MappedObject>(inputBytes % 16, {0x6000, 8})};
    slave.inputs.insert(slave.inputs.end(), inputBytes / 16, {0x6000, 128});
    return slave;
}

std::string UnboundReport()
{
    // Each capture has to be ended by fetching its text before another one can begin.
    testing::internal::CaptureStdout();
    AxisPdo_ReportUnbound(kNet);
    return testing::internal::GetCapturedStdout();
}

TEST(Binding, GoesByAliasAndSaysWhyADriveHasNoAxis)
{
    CoreRig rig(
        {{.alias = 0}, {.alias = 65}, {.alias = 3}, {.alias = 0x0103}, {.alias = 64}, IoSlave(64, 2)});

    EXPECT_THAT(std::vector(ActiveAxes().begin(), ActiveAxes().end()), ElementsAre(2, 63));
    // Aliases 3 and 0x0103 both mean axis 2, and the later slave, 4, gets it.
    EXPECT_EQ(AxisPdo_GetSlave(kNet, 2), 4);
    EXPECT_EQ(AxisPdo_GetSlave(kNet, 63), 5);
    // 1023 is the answer for an axis without a slave.
    EXPECT_EQ(AxisPdo_GetSlave(kNet, 0), 1023);
    EXPECT_EQ(AxisPdo_MaxAxis(), 63);
    EXPECT_EQ(AxisPdo_GetStatusword(kNet, 0).error(), -20250);
    EXPECT_EQ(AxisPdo_SetControlword(kNet, 64, 0), -20250);
    // Slave 1 is marked as a drive although it gets no axis, which is why the report below names
    // it. The I/O slave 6 is not marked and is left out, in spite of its alias 64.
    EXPECT_EQ(rig.block.slave[1].axisKind, 1U);
    EXPECT_EQ(rig.block.slave[6].axisKind, 0U);
    EXPECT_TRUE(_ecmSx_IsValidAxis(kNet, 2));
    EXPECT_FALSE(_ecmSx_IsValidAxis(kNet, 0));
    EXPECT_EQ(rig.block.axis[2].unitDist, 1.0);

    EXPECT_EQ(UnboundReport(), "Slave 1 gets no axis: the low byte of its station alias is 0, not 1 to 64.\n"
                               "Slave 2 gets no axis: the low byte of its station alias is 65, not 1 to 64.\n"
                               "Slave 3 gets no axis: slave 4 has the same station alias, 3.\n");

    // The rig's destructor withdraws the axes once more, so a second call has to do no harm.
    AxisPdo_WithdrawAxes();
    EXPECT_FALSE(_ecmSx_IsValidAxis(kNet, 2));
    EXPECT_EQ(AxisPdo_GetStatusword(kNet, 2).error(), -20250);
}

TEST(Binding, AnObjectThatCannotBeReachedCountsAsNotMapped)
{
    std::vector<SlavePlan> slaves = CoreRig::Drives(5);
    // The single bit in between puts the target at bit 17, inside a byte.
    slaves[0].outputs = {{0x6040, 16}, {0x2000, 1}, {0x607A, 32}};
    // The target is mapped with half its width. The 16 bits after it belong to another object and
    // must not be taken for the rest.
    slaves[1].outputs = {{0x6040, 16}, {0x607A, 16}, {0x2000, 16}};
    slaves[2].outputs.insert(slaves[2].outputs.begin() + 1, 16, {0x2000, 128}); // the target at byte 258
    // The outputs are complete here; it is the actual position that is missing.
    slaves[3].inputs = {{0x6041, 16}};
    CoreRig rig(slaves);
    // The target takes bytes 2 to 5, and 5 bytes end at byte 4. The map was built with the full
    // length, so it has to be built again.
    rig.block.slave[5].outBytes = 5; // the target's last byte is the next slave's
    AxisPdo_BuildMap(kNet);

    for (uint32_t axis = 0; axis < 5; ++axis)
    {
        SCOPED_TRACE(axis);
        EXPECT_EQ(ecmMot_StartJog(kNet, axis, rig.Param(axis).Patt, 1), -21150);
        EXPECT_EQ(ecmMot_StartMove(kNet, axis, rig.Param(axis).Patt, 10, false), -21150);
        EXPECT_EQ(ecmMs_StartSlv(kNet, axis), -21150);
        // The controlword is within reach on all five drives, so they can still be switched off.
        EXPECT_EQ(AxisPdo_SetControlword(kNet, axis, 6), 0);
    }
    EXPECT_EQ(AxisPdo_SetMode(kNet, 0, 9), -21150);
    // The refused change leaves the mode as it was.
    EXPECT_EQ(*AxisPdo_GetMode(kNet, 0), 8);
}

TEST(DriveObjects, RememberWhatTheDriveDoesNotMap)
{
    SlavePlan slave{.alias = 1, .outputs = {{0x6040, 16}, {0x6072, 16}}};
    CoreRig rig({slave});
    EXPECT_EQ(rig.Output<uint16_t>(0, 0x6040), 6);
    EXPECT_EQ(rig.Output<uint16_t>(0, 0x6072), 5000);

    int32_t error = 1;
    // The write reports that the object is not mapped but keeps the value, and the read then gives
    // it back without an error.
    EXPECT_EQ(AxisPdo_WriteTargetTorque(kNet, 0, -7), -21150);
    EXPECT_EQ(AxisPdo_ReadTargetTorque(kNet, 0, &error), -7);
    EXPECT_EQ(error, 0);
    // This object has not been written either, so its default comes together with the error.
    EXPECT_EQ(AxisPdo_ReadMaxSpeed(kNet, 0, &error), 5000U);
    EXPECT_EQ(error, -21150);

    AxisPdo_SetControlBit(kNet, 0, 11, true);
    AxisPdo_SetControlBit(kNet, 0, 1, false);
    // From 6, setting bit 11 gives 0x0806 and clearing bit 1 leaves 0x0804.
    EXPECT_EQ(rig.Output<uint16_t>(0, 0x6040), 0x0804);
}

TEST(DriveObjects, InputsAreWhereTheMakerPutsThem)
{
    std::vector<SlavePlan> slaves = CoreRig::Drives(2);
    slaves[1].vendor = 0x66F;
    CoreRig rig(slaves);

    const struct
    {
        uint32_t axis;
        uint32_t negSelect;
        uint32_t word;
        // Bit 0 of this word is the negative limit. On axis 0 with selection 2, input bit 0 no
        // longer counts and bit 17 takes its place: 0x00020000 gives 0x0029.
        uint16_t expected;
    } cases[] = {
        {0, 0, 0x00000007, 0x000F}, {0, 0, 0x00000008, 0x8008}, {0, 0, 0x08010000, 0x0018},
        {0, 2, 0x00000001, 0x0008}, {0, 2, 0x00020000, 0x0029}, {1, 0, 0x0000000A, 0x0002},
        {1, 0, 0x01000000, 0x0208}, {1, 0, 0x00800000, 0x8100}, {1, 1, 0x00080000, 0x0011},
    };
    for (const auto& c : cases)
    {
        ecmAx_SetMioProp(kNet, c.axis, 72, c.negSelect);
        rig.SetInput<uint32_t>(c.axis, 0x60FD, c.word);
        // The status word is written in the cycle, and GetNegLimit must agree with its bit 0.
        rig.Cycle();
        EXPECT_EQ(rig.Status<uint16_t>(c.axis, 6), c.expected) << c.axis << ' ' << std::hex << c.word;
        EXPECT_EQ(AxisPdo_GetNegLimit(kNet, c.axis), (c.expected & 1) != 0);
    }
}

TEST(DriveObjects, OneVendorsDrivesAreAlwaysOnTarget)
{
    MakerValues maker;
    maker.targetReachedVendorId = 77;
    SetMakerValues(maker);
    CoreRig rig({{.alias = 1, .vendor = 77}, {.alias = 2}});
    // The default values return as soon as the rig is built, so axis 0 can read as on target only
    // through what was taken over while building it.
    SetMakerValues({});

    EXPECT_TRUE(AxisPdo_IsTargetReached(kNet, 0));
    EXPECT_FALSE(AxisPdo_IsTargetReached(kNet, 1));
    // The other drive goes by its statusword, where bit 12 makes the difference.
    rig.SetInput<uint16_t>(1, 0x6041, 0x1000);
    EXPECT_TRUE(AxisPdo_IsTargetReached(kNet, 1));
}

TEST(DriveObjects, TheTargetTraceIsARing)
{
    CoreRig rig(1);
    g_TargetTraceOn = true;
    for (int32_t i = 1; i <= 50'002; ++i)
        AxisPdo_WriteTargetPosition(kNet, 0, i);
    g_TargetTraceOn = false;
    AxisPdo_WriteTargetPosition(kNet, 0, -1);

    // The trace holds 50,000 targets. Writes 50,001 and 50,002 land on the first two places, the
    // third still has its old value, and the -1 written with the trace off is nowhere.
    EXPECT_THAT(std::vector(g_TargetTrace.begin(), g_TargetTrace.begin() + 3),
                ElementsAre(50'001, 50'002, 3));
    EXPECT_EQ(g_TargetTrace.back(), 50'000);
}

TEST(DriveOutputs, AreAPeersUntilTheFirstCommandAndThenStartAtTheActualPosition)
{
    CoreRig rig(CoreRig::Drives(1));
    rig.scripted[0] = true;
    rig.SetInput<int32_t>(0, 0x6064, 123'456);
    rig.block.outImage.fill(0x0F);
    const ProcessImage peers = rig.block.outImage;

    // Neither a queued start nor a new position counts as a command, so the outputs have to stay
    // byte for byte as the peer left them, through a short exchange as well.
    ecmAx_BeginQueuedStart(kNet, 0);
    AxisPdo_SetPosition(kNet, 0, 40);
    rig.Cycle(3);
    MotionCycle(kNet, false);
    EXPECT_EQ(rig.block.outImage, peers);

    AxisPdo_ClaimOutputs(kNet, 0);
    rig.Cycle();
    EXPECT_EQ(rig.Output<uint16_t>(0, 0x6040), 6);
    EXPECT_EQ(rig.Output<int8_t>(0, 0x6060), 8);
    EXPECT_EQ(rig.Output<int32_t>(0, 0x60FF), 0);
    EXPECT_EQ(rig.Target(0), 123'456);
    // The position was set before any cycle had read the drive, so the 40 became an offset that is
    // added to the count found later.
    EXPECT_EQ(rig.Command(0), 123'456 + 40);
}

TEST(DrivePosition, CountsWrapsBothWays)
{
    CoreRig rig(CoreRig::Drives(1));
    // A wrap is counted when the count jumps from beyond 2,000,000,000 on one side to beyond it on
    // the other. From 1,999,999,999 to -2,000,000,001 is a long way too, but counts as plain
    // movement.
    const std::pair<int32_t, int64_t> samples[] = {{2'000'000'001, 0},  {-2'000'000'001, 1},
                                                   {2'000'000'001, 0},  {1'999'999'999, 0},
                                                   {-2'000'000'001, 0}, {2'100'000'000, -1}};
    for (const auto& [raw, wraps] : samples)
    {
        rig.SetInput<int32_t>(0, 0x6064, raw);
        rig.Cycle();
        EXPECT_EQ(*AxisPdo_ExtendedPosition(kNet, 0), wraps * kWrap + raw);
    }

    // The drive gets the low 32 bits: 5,000,000,000 less 4,294,967,296 is 705,032,704. The command
    // keeps the whole number.
    const std::pair<int64_t, int32_t> targets[] = {
        {5'000'000'000, 705'032'704}, {INT32_MIN, INT32_MIN}, {-kWrap - 1, -1}};
    for (const auto& [wide, narrow] : targets)
    {
        AxisPdo_SetTargetPositionWide(kNet, 0, wide);
        EXPECT_EQ(rig.Target(0), narrow);
        EXPECT_EQ(*AxisPdo_GetCommandPosition(kNet, 0), wide);
    }
}

TEST(DrivePosition, RenamingItNeverMovesTheDrive)
{
    for (const int32_t place : {0, -1001, 2'100'000'000, -2'100'000'000})
    {
        for (const double unit : {1.0, 1000.0, -3.0, 0.7, 131072.0 / 360})
        {
            SCOPED_TRACE(testing::Message() << place << " at " << unit);
            CoreRig rig(CoreRig::Drives(1));
            // Set before ServoOn, so that the drive is enabled where it stands and not at 0.
            rig.SetInput<int32_t>(0, 0x6064, place);
            rig.ServoOn(0);
            rig.Param(0).nMioFlags.waitPosError = true;
            // The range is given in units, so this is 2 counts at any scale, and its sign must not
            // make it negative.
            rig.Param(0).InpRange = 2 / std::abs(unit);

            // Each is followed by a move of 1000 counts, which must be just that and end in position.
            int64_t expected = place;
            const auto move = [&]
            {
                // Read anew for each move, because the scale changes in between. With a negative
                // unit the distance is negative and still comes to 1000 counts forward.
                const double scale = AxisPdoTable[0].fPosScale;
                ASSERT_EQ(ecmMot_StartMove(kNet, 0, rig.Param(0).Patt, 1000 / scale, false), 0);
                ASSERT_EQ(rig.RunToRest(0, 1000), 0);
                EXPECT_EQ(rig.Target(0), expected += 1000);
            };
            ecmAx_SetPosScale(kNet, 0, unit);
            move();
            AxisPdo_SetPosition(kNet, 0, -2'000'000'001 / unit);
            move();
            EXPECT_EQ(rig.Command(0), -1'999'999'001);
            // 9e9 counts do not fit in 32 bits, and doubling the scale afterwards must not turn
            // that into a movement.
            AxisPdo_SetPosition(kNet, 0, 9e9 / unit);
            ecmAx_SetPosScale(kNet, 0, 2 * unit);
            move();
        }
    }
}

TEST(DrivePosition, RenamingItInAMoveKeepsTheMovesEnd)
{
    for (const int cycles : {0, 1, 137})
    {
        CoreRig rig(1);
        ecmMot_StartMove(kNet, 0, rig.Param(0).Patt, 20'000, true);
        rig.Cycle(cycles);
        const int32_t before = rig.Target(0);
        AxisPdo_SetPosition(kNet, 0, -500'000);
        rig.Cycle();
        // One cycle at work speed is 100 counts, so a larger step or one backwards would mean that
        // the renaming reached the drive.
        EXPECT_THAT(rig.Target(0) - before, testing::AllOf(testing::Ge(0), testing::Le(100)));
        EXPECT_EQ(rig.RunToRest(0), 0);
        EXPECT_EQ(rig.Target(0), 20'000) << cycles;
        // The place called -500,000 is where the target was, and what was left of the move is
        // added to it. With 0 cycles run that gives -480,000.
        EXPECT_EQ(rig.Command(0), -500'000 + 20'000 - before);
    }
}

TEST(DrivePosition, ReturningToPositionModeStartsWhereTheShaftIs)
{
    CoreRig rig(1);
    AxisPdo_WriteTargetVelocity(kNet, 0, 55);
    ASSERT_EQ(AxisPdo_SetMode(kNet, 0, 9), 0);
    // Entering speed mode clears the 55 written before, or the drive would start off at an old
    // speed.
    EXPECT_EQ(rig.Output<int32_t>(0, 0x60FF), 0);
    rig.SetInput<int32_t>(0, 0x6064, 70'000);
    rig.Cycle();
    EXPECT_EQ(rig.Reported(0), 21);
    AxisPdo_SetPosition(kNet, 0, 5);
    rig.Cycle();
    EXPECT_EQ(rig.Actual(0), 5);

    ASSERT_EQ(AxisPdo_SetMode(kNet, 0, 8), 0);
    // This holds before the next cycle runs. Were the target still 0, the ideal drive would jump
    // there in that cycle.
    EXPECT_EQ(rig.Target(0), 70'000);
    rig.Cycle(3);
    EXPECT_EQ(rig.Target(0), 70'000);
    // 70,000 was named 5 while in speed mode, and the name survives the change of mode.
    EXPECT_EQ(rig.Command(0), 5);
}

TEST(Compensation, InterpolatesAndHoldsTheEdgeOffsetsBeyondTheTable)
{
    CoreRig rig(1);
    std::vector<CompPoint> table;
    // Point i lies at i * 1000 and is off by i * |i| counts, for instance 49 at 7000 and -49 at
    // -7000.
    for (int32_t i = -10; i <= 10; ++i)
        table.push_back({i * 1000, i * 1000 + i * std::abs(i)});
    AxisPdoEntry& drive = AxisPdoTable[0];
    // The drive entry points into the vector, so no point may be added from here on.
    drive.pCompPoints = table.data();
    drive.nCompCount = static_cast<uint16_t>(table.size());
    EXPECT_EQ(AxisPdo_CompensateForward(kNet, 0, 7000), 7000);
    drive.bCompEnable = true;

    // Halfway between the offsets 49 and 64 is 56.5, so 7500 goes to 7557, and -7500 mirrors it.
    // Beyond 10,000 the last offset of 100 is kept, even a whole wrap away.
    const std::pair<int64_t, int64_t> cases[] = {
        {0, 0},           {7000, 7049},       {7500, 7557},        {-7500, -7557},
        {10'000, 10'100}, {-20'000, -20'100}, {kWrap, kWrap + 100}};
    for (const auto& [commanded, atDrive] : cases)
    {
        EXPECT_EQ(AxisPdo_CompensateForward(kNet, 0, commanded), atDrive);
        EXPECT_EQ(AxisPdo_CompensateInverse(kNet, 0, atDrive), commanded);
    }

    // The drive's 0 is now called 3000, where the offset is 9. It has to be allowed for here, or
    // the first cycle would make a step.
    AxisPdo_SetPosition(kNet, 0, 3000);
    ecmMot_StartMove(kNet, 0, rig.Param(0).Patt, 7000, true);
    rig.Cycle();
    EXPECT_EQ(rig.Target(0), 0);
    rig.RunToRest(0);
    // The drive arrives one cycle after its target, so the actual position needs this cycle to
    // read 7000.
    rig.Cycle();
    EXPECT_EQ(rig.Target(0), 7049 - 3009);
    EXPECT_EQ(rig.Actual(0), 7000);
    EXPECT_EQ(*AxisPdo_GetCommandPositionComp(kNet, 0), 7000);
}

TEST(StatusImage, PacksBlocksAndRawInputsInNetworkOrder)
{
    const SlavePlan basic{.alias = 2, .inputs = {{0x6041, 16}}};
    const SlavePlan probe{.alias = 3,
                          .inputs = {{0x6041, 16}, {0x6064, 32}, {0x606C, 32}, {0x60B9, 16}, {0x60BA, 32}}};
    CoreRig rig({{.alias = 1}, IoSlave(1, 4), basic, probe});
    rig.scripted.fill(true);
    // The first drive's inputs take 18 bytes, so the I/O slave's begin at 18.
    StoreLe<uint32_t>(rig.block.inImage, 18, 0xA1B2C3D4);
    rig.SetInput<int16_t>(0, 0x6077, -250);
    rig.SetInput<uint16_t>(2, 0x6041, 0xC337);
    rig.SetInput<int32_t>(2, 0x6064, 0x01020304);
    rig.SetInput<int32_t>(2, 0x606C, -2);
    rig.SetInput<uint16_t>(2, 0x60B9, 0xF5F3);
    rig.SetInput<int32_t>(2, 0x60BA, 0x01020000);
    rig.Cycle();

    EXPECT_EQ(rig.Status<uint16_t>(0, 0), 1);
    EXPECT_EQ(rig.Status<int16_t>(0, 24), -250);
    EXPECT_EQ(LoadLe<uint32_t>(rig.block.statusImage, 26), 0xA1B2C3D4);
    // Axis 0 takes 26 bytes and the raw inputs 4, hence 30. Axis 1 maps neither torque nor a probe
    // and takes 24, so axis 2 begins at 54.
    EXPECT_EQ(rig.block.axis[1].statusOffset, 30);
    const Bytes block = _ecmSxSt_GetStatusPtr(kNet, 2);
    ASSERT_EQ(block.data(), &rig.block.statusImage[54]);
    EXPECT_THAT(std::vector(block.begin(), block.begin() + 30),
                ElementsAre(2, 0x2B, 0, 0, 0x37, 0, 8, 0, 0, 0, 0, 0, 4, 3, 2, 1, 0, 0, 0, 0, 0xFE, 0xFF,
                            0xFF, 0xFF, 0, 0, 0, 0, 2, 1));

    rig.SetInput<uint16_t>(0, 0x6041, 0x0008);
    rig.SetInput<uint16_t>(0, 0x603F, 0x2310);
    ecmAx_SetStopReason(kNet, 2, -21050);
    rig.Cycle();
    // With the fault bit on, the drive's own error code stands in place of the state.
    EXPECT_EQ(rig.Reported(0), 0x2310);
    EXPECT_EQ(rig.Reported(2), -21050);
    EXPECT_EQ(rig.Status<uint16_t>(2, 4), 0x0137);

    int32_t error = 1;
    // The block would run past the image, which ends at 2048. That gives an empty result without
    // an error, whereas an axis out of range gives -30.
    rig.block.axis[2].statusOffset = 2045;
    EXPECT_TRUE(_ecmSxSt_GetStatusPtr(kNet, 2, &error).empty());
    EXPECT_EQ(error, 0);
    EXPECT_TRUE(_ecmSxSt_GetStatusPtr(kNet, 64, &error).empty());
    EXPECT_EQ(error, -30);
}

TEST(StatusImage, ADriveThatDoesNotFitGetsNoAxisAndNothingIsWrittenBeyondIt)
{
    // The inputs fit in their image; with 26 bytes for each drive's 18 the status image is full after axis 1.
    std::vector<SlavePlan> slaves(7, IoSlave(0, 256));
    // The raw inputs take 7 * 256 + 204 = 1996 bytes, and two drives of 26 bring that to 2048. The
    // input image comes to 1996 + 18 + 18 + 2 + 14, also exactly 2048.
    slaves.insert(slaves.end(), {IoSlave(0, 204),
                                 {.alias = 1},
                                 {.alias = 2},
                                 {.alias = 3, .inputs = {{0x6041, 16}}},
                                 IoSlave(0, 14)});
    CoreRig rig(slaves);
    // Not zero, so that input bytes copied too far can show in a field that should be 0.
    rig.block.inImage.fill(0x11);
    rig.Cycle();

    EXPECT_EQ(rig.block.axis[1].statusOffset, 2048 - 26);
    EXPECT_FALSE(_ecmSx_IsValidAxis(kNet, 2));
    EXPECT_THAT(UnboundReport(), HasSubstr("Slave 11 gets no axis: there is no room"));
    EXPECT_EQ(rig.block.diBlockCount, 0U);
}

} // namespace
} // namespace ravo::test
