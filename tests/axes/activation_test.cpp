#include "platform/named_mapping.h"
#include "state/image.h"
#include "tests/axes/axes_fixture.h"

#include <array>
#include <cstring>

namespace ravo::test
{
namespace
{

using Activation = AxesTest;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

TEST_F(Activation, DrivesBecomeAxesByTheirAliasAndOthersAreToldWhyNot)
{
    StartWith({sim::ServoDrive(0x0107, {700}), sim::IoModule(8, 8), sim::ServoDrive(3, {111}),
               sim::ServoDrive(0), sim::ServoDrive(65), sim::ServoDrive(3, {333})});

    EXPECT_CALL_GIVES(ecmSxSt_GetCount(kNet, 6, RAVO_COUNTER_ACTUAL, &err), 700, 0);
    EXPECT_CALL_GIVES(ecmGn_AxisToSlaveIndex(kNet, 6, &err), 1, 0);
    EXPECT_EQ(ActualOf(2), 333);
    EXPECT_CALL_GIVES(ecmGn_AxisToSlaveIndex(kNet, 2, &err), 6, 0);
    EXPECT_CALL_GIVES(ecmGn_AxisToSlaveIndex(kNet, 0, &err), -1, -30);

    const std::string text = console.Take();
    for (const char* slave : {"3", "4", "5"})
        EXPECT_THAT(text, HasSubstr("Slave " + std::string(slave) + " gets no axis"));

    std::array<uint8_t, 4> list{9, 9, 9, 9};
    EXPECT_CALL_GIVES(ecmGn_GetAxisList(kNet, list.data(), 3, &err), 5, 0);
    EXPECT_THAT(list, ElementsAre(2, 6, 255, 9));
    EXPECT_CALL_GIVES(ecmGn_GetAxisList(kNet, nullptr, 200, &err), 5, 0);

    int32_t alState = 0;
    EXPECT_CALL_GIVES(ecmSxSt_IsConnected(kNet, 2, &alState, &err), 1, 0);
    EXPECT_EQ(alState, 8);
    EXPECT_CALL_GIVES(ecmSxSt_IsConnected(kNet, 0, &alState, &err), 0, 0);
    EXPECT_EQ(alState, -1);

    segment[6].Unplug();
    EXPECT_TRUE(Eventually([&] { return ecmSxSt_IsConnected(kNet, 2, &alState, nullptr) == 0; }));
    EXPECT_EQ(alState, 0);
}

// Each drive's SII lists defaults; its CoE objects hold the mapping in force, in another order and with
// objects that the axes do not use. The last three are of one identity, and only the last two are mapped
// alike.
TEST_F(Activation, EachObjectIsFoundWhereTheDriveHasItMapped)
{
    using Objects = std::vector<uint16_t>;
    const Objects few{0x6040, 0x607A};
    const Objects fewInputs{0x6041, 0x6064};
    const auto drive = [](uint16_t alias, int32_t position, const Objects& outputs, const Objects& inputs) {
        return sim::ServoDrive(alias, {position, kJumpLimit}, outputs, inputs);
    };
    const auto sameKind = [&](uint16_t alias, int32_t position, const Objects& outputs, const Objects& inputs)
    {
        return sim::WithSiiPdos(drive(alias, position, outputs, inputs), few, fewInputs)
            .WithIdentity(sim::kOtherVendor, 0x0D00CAFE);
    };
    const std::vector<int32_t> positions{327'680, 1000, -5000, 42, 7};
    StartWith({sim::WithSiiPdos(drive(1, positions[0], {0x6040, 0x6071, 0x607A}, fewInputs), few, fewInputs),
               sim::WithSiiPdos(drive(2, positions[1], {0x607A, 0x6040, 0x60B8, 0x6060},
                                      {0x6064, 0x60FD, 0x6041, 0x60B9, 0x6061}),
                                {0x6040, 0x607A, 0x6060}, {0x6041, 0x6064, 0x6061}),
               sameKind(3, positions[2], few, fewInputs),
               sameKind(4, positions[3], {0x607A, 0x6040}, {0x6064, 0x6041}),
               sameKind(5, positions[4], {0x607A, 0x6040}, {0x6064, 0x6041})});

    const std::string text = console.Take();
    EXPECT_THAT(text, HasSubstr("PDO mapping according to CoE :\n"
                                "  SM2 RXPDO 0x1600\n"
                                "     addr b   index: sub bitl\n"
                                "  [0x0000.0] 0x607A:0x00 0x20\n"
                                "  [0x0004.0] 0x6040:0x00 0x10\n"
                                "  [0x0006.0] 0x60B8:0x00 0x10\n"
                                "  [0x0008.0] 0x6060:0x00 0x08\n"));
    EXPECT_THAT(text,
                HasSubstr("Position 5 Slave's InPDO/OutPDO Mapping Informations was copied from Position 4"));
    EXPECT_THAT(text, Not(HasSubstr("copied from Position 3")));
    EXPECT_THAT(text, Not(HasSubstr("gets no axis")));

    for (uint32_t axis = 0; axis < positions.size(); ++axis)
    {
        EXPECT_EQ(ActualOf(axis), positions[axis]) << axis;
        ServoOn(axis);
        EXPECT_CALL_GIVES(ecmSxMot_Move(kNet, axis, 5000, &err), 1, 0);
        EXPECT_EQ(Travel(axis), 5000) << axis;
        EXPECT_EQ(Drive(axis).Target(), positions[axis] + 5000) << axis;
        EXPECT_EQ(ActualOf(axis), positions[axis] + 5000) << axis;
        EXPECT_EQ(Drive(axis).Torque(), 0) << axis;
    }
    EXPECT_EQ(segment[2].Objects().Value(0x60B8), sim::Le<uint16_t>(0)) << "nobody asked for a touch probe";
}

TEST_F(Activation, ThePanasonicDrivesAreNoAxesWhereverTheirObjectsAreFound)
{
    StartWith({sim::ServoDrive(1).WithIdentity(0x66F, 0x0D000001),
               sim::ServoDrive(2).WithIdentity(sim::kOtherVendor, 0x515050A1)});
    for (const uint32_t axis : {0, 1})
    {
        EXPECT_CALL_GIVES(ecmGn_AxisToSlaveIndex(kNet, axis, &err), -1, -30);
        EXPECT_THAT(segment[axis + 1].Outputs(), testing::Each(0)) << "nothing written";
    }
}

// Sized from its SII, where its first output sync manager ends inside a byte: the SII's map runs on through
// that byte and puts the target on byte 3, while the next sync manager begins on a byte of its own and the
// drive reads its target from the middle of byte 3.
TEST_F(Activation, ADriveWhoseMapsDisagreeWithItsSyncManagersGetsNoAxis)
{
    sim::Device drive = sim::ServoDrive(1).WithObject({.index = 0x1C00, .abortCode = 0x06020000});
    drive.rxPdos = {{0x1600, {{0x6040, 0, 16}, {0, 0, 4}}, 2}, {0x1601, {{0, 0, 4}, {0x607A, 0, 32}}, 4}};
    StartWith({drive});
    EXPECT_THAT(
        console.Take(),
        HasSubstr("Slave 1 gets no axis: its PDO maps do not match the sizes of its sync managers.\n"));
    EXPECT_CALL_GIVES(ecmGn_AxisToSlaveIndex(kNet, 0, &err), -1, -30);
    EXPECT_EQ(segment[1].Outputs(), sim::Bytes(8)) << "nothing written";
}

TEST_F(Activation, AScanRestoresTheDefaultsAndTakesTheAxesOfTheNetworkBefore)
{
    sim::Segment other{sim::ServoDrive(9)};
    sim::Adapter otherAdapter("sim1", other);
    StartEnabled({0});
    ecmSxCfg_SetUnitDist(kNet, 0, 50, &err);
    ecmSxCfg_SetSpeedRatio(kNet, 0, 0.5, &err);

    Scan();
    EXPECT_CALL_GIVES(ecmSxCfg_GetUnitDist(kNet, 0, &err), 1, 0);
    EXPECT_CALL_GIVES(ecmSxCfg_SetJerkRatio(kNet, 0, 0.5, &err), 1, 0);
    EXPECT_EQ(ecmSxCfg_GetSpeedRatio(kNet, 0, &err), 1);
    EXPECT_FALSE(Drive(0).IsEnabled());

    Scan(1);
    EXPECT_CALL_GIVES(ecmSxCtl_SetSvon(kNet, 0, 1, &err), 0, -30);
    EXPECT_CALL_GIVES(ecmSxCtl_SetSvon(1, 8, 1, &err), 1, 0);
    EXPECT_CALL_GIVES(ecNet_IsCmdIdxCompt(1, 1, &err), 0, 0);
    EXPECT_CALL_GIVES(ecNet_IsCmdIdxCompt(kNet, 1, &err), 1, 0);
    EXPECT_TRUE(Eventually([&] { return other[1].Drive().IsEnabled(); }));

    ecGn_UnloadDevices(&err);
    EXPECT_CALL_GIVES(ecmSxCtl_SetSvon(1, 8, 1, &err), 0, -30);
}

TEST_F(Activation, APeerDrivesAServoUntilTheApplicationCommandsIt)
{
    constexpr size_t kOutImage = 1'710'212;
    const auto drive = [](uint16_t alias) {
        return sim::ServoDrive(alias, {}, {0x6040, 0x607A}, {0x6041, 0x6064});
    };
    StartWith({drive(1), drive(2)});
    platform::NamedMapping shared;
    ASSERT_TRUE(shared.Open("RavoSWECatMaster_GM", 13'777'792));
    const auto peerWrites = [&](uint8_t controlword, uint8_t target)
    {
        // Through the helper that the library uses, which ThreadSanitizer overlooks.
        const sim::Bytes outputs{controlword, 0, target, 0, 0, 0, controlword, 0, target, 0, 0, 0};
        image::Copy(shared.View().subspan(kOutImage), outputs);
        Cycles(6);
    };

    for (const uint8_t controlword : {0x06, 0x07, 0x0F})
        peerWrites(controlword, 0);
    ecmSxCfg_SetSpeedRatio(kNet, 0, 0.5, &err);
    ecmSxMot_Stop(kNet, 0, RAVO_STOP_IMMEDIATE, 1, &err);
    peerWrites(0x0F, 40);
    EXPECT_EQ(ActualOf(0), 40);

    ServoOn(0);
    peerWrites(0x0F, 90);
    EXPECT_EQ(ActualOf(0), 40);
    EXPECT_EQ(ActualOf(1), 90);

    Scan();
    peerWrites(0x06, 77);
    EXPECT_EQ(Drive(0).Target(), 77);
}

TEST_F(Activation, TheStatusCallsReadWhatTheDriveSends)
{
    StartWith({sim::ServoDrive(1, {-5000}), sim::ServoDrive(2, {}, {0x6040, 0x607A}, {0x6041, 0x6064}),
               sim::ServoDrive(3, {}, {0x6040, 0x607A}, {0x6041, 0x6064, 0x60BA})});
    ServoOn(0);
    ecmSxCfg_SetUnitDist(kNet, 0, 10, &err);
    ecmSxCfg_SetUnitSpeed(kNet, 0, 10, &err);
    ecmSxCfg_SetSpeedPatt(kNet, 0, RAVO_SPEED_TRAPEZOID, 0, 0, 2000, 1e5, 1e5, &err);
    Drive(0).SetDigitalInputs(0x4);
    Drive(0).SetFollowingError(20);
    ecmSxSt_SetPosition(kNet, 0, 7, &err);
    Cycles(3);

    EXPECT_CALL_GIVES(ecmSxSt_GetPosition(kNet, 0, RAVO_COUNTER_COMMAND, &err), 7, 0);
    EXPECT_CALL_GIVES(ecmSxSt_GetPosition(kNet, 0, RAVO_COUNTER_ACTUAL, &err), 5, 0);
    EXPECT_CALL_GIVES(ecmSxSt_GetCount(kNet, 0, RAVO_COUNTER_DRIVE_COMMAND, &err), -5000, 0);
    EXPECT_CALL_GIVES(ecmSxSt_GetCount(kNet, 0, RAVO_COUNTER_DRIVE_ACTUAL, &err), -5020, 0);
    EXPECT_CALL_GIVES(ecmSxSt_GetCount(kNet, 0, 5, &err), 0, 0);
    EXPECT_CALL_GIVES(ecmSxSt_GetDI(kNet, 0, &err), 0x000C, 0);
    int32_t inBlock = 0;
    std::memcpy(&inBlock, static_cast<const uint8_t*>(ecmSxSt_GetInPDOPtr(kNet, 0, 0, &err)) + 12,
                sizeof inBlock);
    EXPECT_EQ(inBlock, 50);

    JogAtWorkSpeed(0, 0);
    EXPECT_NEAR(ecmSxSt_GetCurSpeed(kNet, 0, RAVO_COUNTER_COMMAND, &err), -2000, 0.1);
    EXPECT_EQ(ecmSxSt_GetCurSpeed(kNet, 0, RAVO_COUNTER_ACTUAL, &err), -2000);

    ecmSxCfg_SetOperMode(kNet, 0, RAVO_OPER_MODE_TORQUE, &err);
    ecNet_OutPDO_SetData_W(kNet, 3, static_cast<uint16_t>(-125), &err);
    Cycles(4);
    EXPECT_CALL_GIVES(ecmSxSt_GetCurTorque(kNet, 0, &err), -12.5, 0);
    EXPECT_CALL_GIVES(ecmSxSt_GetCurTorque(kNet, 1, &err), 0, -21150);
    EXPECT_CALL_GIVES(ecmSxSt_GetCurTorque(kNet, 2, &err), 0, -21150);
}

TEST_F(Activation, TheProcessDataTimeOutIsStoredAsGivenAndClampedByTheCycle)
{
    StartDrives({0});
    EXPECT_CALL_GIVES(ecNet_SetPdoTimeout(kNet, 0, &err), 1, 0);
    EXPECT_CALL_GIVES(ecNet_GetPdoTimeout(kNet, &err), 0, 0);
    Cycles(2);
    EXPECT_CALL_GIVES(ecNet_GetPdoTimeout(kNet, &err), 1'000'000, 0);
}

} // namespace
} // namespace ravo::test
