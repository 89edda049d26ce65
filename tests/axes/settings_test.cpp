/*
 * Checks axis settings by writing values, reading them back and trying values that must be
 * refused. Setter and Getter wrap functions of different signatures so that each takes or gives a
 * plain list of doubles, and Settings lists a pair of them with its test values for each group.
 * One loop then runs the whole table on axis 1 and reads axis 2 to see that nothing spilled over.
 * Two further tests cover properties packed into bits and positions that are not finite.
 */
#include "tests/axes/axes_fixture.h"

#include <cmath>
#include <limits>

namespace ravo::test
{
namespace
{

using Values = std::vector<double>;

// A group of values that one call sets and one reads.
struct Setting
{
    const char* name;
    std::function<uint32_t(uint32_t axis, const Values&, int32_t* pErr)> set;
    std::function<Values(uint32_t axis)> get;
    // What an axis reads that has never been set.
    Values initial;
    std::vector<std::pair<Values, Values>> accepted; // given, and read back; empty for the same
    // Each must fail with -60 and leave the whole group as it was, including the values that were
    // valid in themselves.
    std::vector<Values> refused;
};

// Turns a setter with its own parameter types into one that takes a list of doubles. Args also
// holds the closing pErr, hence the - 1: for (int32_t, uint32_t, A, B, int32_t*) it has three
// types, and values[0] and values[1] are cast to A and B. The list must hold at least that many
// values, as the index is not checked.
template <class... Args>
auto Setter(auto(*function)(int32_t, uint32_t, Args...))
{
    using Types = std::tuple<Args...>;
    return [function](uint32_t axis, const Values& values, int32_t* pErr)
    {
        return [&]<size_t... I>(std::index_sequence<I...>)->uint32_t
        {
            return function(kNet, axis, static_cast<std::tuple_element_t<I, Types>>(values[I])..., pErr);
        }
        (std::make_index_sequence<sizeof...(Args) - 1>());
    };
}

// The answers are the output arguments, or else the result. The last pointer is pErr.
template <class... Outputs>
auto Getter(auto(*function)(int32_t, uint32_t, Outputs*...))
{
    return [function](uint32_t axis)
    {
        // Filled with 99 so that an output the call leaves unwritten shows up as a wrong value.
        // This holds for pErr too, which has to come back as 0.
        std::tuple<Outputs...> outputs{static_cast<Outputs>(99)...};
        const double result =
            std::apply([&](auto&... out) { return function(kNet, axis, &out...); }, outputs);
        Values values = std::apply([](auto... out) { return Values{static_cast<double>(out)...}; }, outputs);
        EXPECT_EQ(values.back(), 0);
        values.pop_back();
        // With pErr taken off, a function such as ecmSxCfg_GetUnitDist has no outputs left and its
        // result is the value. For the others the result only tells success.
        if (values.empty())
            return Values{result};
        EXPECT_EQ(result, 1);
        // A caller may pass null for each output it does not want, and for pErr.
        EXPECT_EQ(function(kNet, axis, static_cast<Outputs*>(nullptr)...), 1);
        return values;
    };
}

std::vector<Setting> Settings()
{
    // Comparisons with NaN are false, so a check that only rejects values below or above a limit
    // would let it through.
    constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    // Rows run in this order on the same axis, and the mode comes last because it takes the axis
    // out of position mode.
    return {
        {"distance unit",
         Setter(ecmSxCfg_SetUnitDist),
         Getter(ecmSxCfg_GetUnitDist),
         {1},
         {{{-2}, {}}, {{1e-10}, {}}, {{1}, {}}},
         {{5e-11}, {-5e-11}, {kNan}, {kInf}}},
        {"speed unit",
         Setter(ecmSxCfg_SetUnitSpeed),
         Getter(ecmSxCfg_GetUnitSpeed),
         {1},
         {{{4}, {}}},
         {{0}, {-kInf}}},
        {"minimum times",
         Setter(ecmSxCfg_SetMinAccDecTime),
         Getter(ecmSxCfg_GetMinAccDecTime),
         {0.02, 0.02, 1000},
         {{{0.1234567, 0.5, 10.6}, {0.123457, 0.5, 10.5}}},
         {{kNan, 0, 0}, {0, 1e300, 0}, {0, 0, kInf}}},
        {"pattern",
         Setter(ecmSxCfg_SetSpeedPatt),
         Getter(ecmSxCfg_GetSpeedPatt),
         {2, 0, 0, 1e5, 4e5, 4e5},
         {{{1, 10, 20, 300, 4000, 5000}, {}}},
         {{3, 0, 0, 1, 1, 1},
          {1, kNan, 0, 1, 1, 1},
          {1, 0, kInf, 1, 1, 1},
          {1, 0, 0, kNan, 1, 1},
          {1, 0, 0, 1, kInf, 1},
          {1, 0, 0, 1, 1, kNan}}},
        {"pattern by times",
         Setter(ecmSxCfg_SetSpeedPatt_Time),
         Getter(ecmSxCfg_GetSpeedPatt),
         {2, 0, 0, 1e5, 4e5, 4e5},
         {{{1, 0, 60, 100, -0.5, 0.25}, {1, 0, 60, 100, 200, 160}},
          {{3, 0, 0, 100, 0.00005, 2}, {3, 0, 0, 100, 0, 50}}},
         {{1, 0, 0, 1, kInf, 1}, {1, 0, 0, 1, 1, kNan}, {1, 0, 0, 1e308, 0.001, 1}}},
        {"times of a pattern",
         Setter(ecmSxCfg_SetSpeedPatt),
         Getter(ecmSxCfg_GetSpeedPatt_Time),
         {2, 0, 0, 1e5, 0.25, 0.25},
         {{{1, 20, 60, 100, 160, 10}, {1, 20, 60, 100, 0.5, 4}},
          {{0, 0, 0, 100, 5e-8, 0}, {0, 0, 0, 100, 0, 0}}},
         {}},
        {"speed ratio",
         Setter(ecmSxCfg_SetSpeedRatio),
         Getter(ecmSxCfg_GetSpeedRatio),
         {1},
         {{{0.00011}, {}}, {{1.2345678}, {1.234568}}},
         {{0.0001}, {-1}, {kNan}, {1e300}}},
        {"jerk ratio",
         Setter(ecmSxCfg_SetJerkRatio),
         Getter(ecmSxCfg_GetJerkRatio),
         {0.66},
         {{{0}, {}}, {{1}, {}}, {{0.3}, {}}},
         {{1.0000001}, {-0.1}, {kNan}}},
        {"in-position check",
         Setter(ecmSxCfg_SetMastInp),
         Getter(ecmSxCfg_GetMastInp),
         {0, 1},
         {{{2, 7}, {0, 7}}, {{3, 2.5}, {1, 2.5}}},
         {{1, kNan}}},
        {"sync condition",
         Setter(ecmSxCfg_SetSyncOtherEnv),
         Getter(ecmSxCfg_GetSyncOtherEnv),
         {0, 0, 0, 0},
         {{{1, 0x10002, 5, -7.5}, {1, 2, 5, -7.5}}},
         {{0, 6, 0, 0}, {0, 0, 6, 0}, {0, 0, 0, kInf}}},
        {"sync switch",
         Setter(ecmSxCfg_SetSyncOtherEnable),
         Getter(ecmSxCfg_GetSyncOtherEnable),
         {0, 0},
         {{{1, 0}, {}}, {{0, 1}, {}}},
         {}},
        {"soft limits",
         Setter(ecmSxCfg_SetSoftLimit),
         Getter(ecmSxCfg_GetSoftLimit),
         {0, -999'999'995'904, 9'999'999'827'968, 0},
         {{{1, 5, 5, 0}, {}}, {{0, -1.5, 2.5, 1}, {}}},
         {{1, 2, 1, 0}, {1, kNan, 1, 0}, {1, 0, kInf, 0}}},
        {"ring switch",
         Setter(ecmSxCfg_Ring_SetEnable),
         Getter(ecmSxCfg_Ring_GetEnable),
         {0},
         {{{1}, {}}},
         {}},
        {"ring range",
         Setter(ecmSxCfg_Ring_SetPosRange),
         Getter(ecmSxCfg_Ring_GetPosRange),
         {1e5},
         {{{360.5}, {}}},
         {{0}, {-1}, {kNan}, {kInf}}},
        {"ring direction",
         Setter(ecmSxCfg_Ring_SetDirMode),
         Getter(ecmSxCfg_Ring_GetDirMode),
         {2},
         {{{0}, {}}, {{3}, {}}},
         {{-1}, {4}}},
        {"gearing",
         Setter(ecmMsCfg_SetSlvEnv),
         Getter(ecmMsCfg_GetSlvEnv),
         {0, 1},
         {{{1, -1e-7}, {1, -1e-7F}}, {{2, 0.1}, {2, 0.1F}}},
         {{0, 5e-8}, {0, kNan}, {0, 1e300}}},
        {"mode",
         Setter(ecmSxCfg_SetOperMode),
         Getter(ecmSxCfg_GetOperMode),
         {8},
         {{{9}, {}}, {{10}, {}}},
         {}},
    };
}

using AxisSettings = AxesTest;

// Axis 1 keeps the last accepted values of each row, so later rows meet an axis that is already
// changed. Axis 2 is never written and must still read the initial values.
TEST_F(AxisSettings, StartAtTheirDefaultsReadBackAndSurviveARefusal)
{
    constexpr uint32_t kChanged = 1;
    constexpr uint32_t kUntouched = 2;
    StartDrives({0, 0, 0});
    for (const Setting& setting : Settings())
    {
        SCOPED_TRACE(setting.name);
        for (const auto& [given, readBack] : setting.accepted)
        {
            EXPECT_NE(setting.set(kChanged, given, &err), 0U);
            EXPECT_EQ(err, 0);
            EXPECT_EQ(setting.get(kChanged), readBack.empty() ? given : readBack);
        }
        // Read back rather than taken from the list, for some values are rounded when they are
        // stored.
        const Values before = setting.get(kChanged);
        for (const Values& given : setting.refused)
        {
            EXPECT_CALL_GIVES(setting.set(kChanged, given, &err), 0, -60);
            EXPECT_EQ(setting.get(kChanged), before) << testing::PrintToString(given);
        }
        EXPECT_EQ(setting.get(kUntouched), setting.initial);
    }
}

// Each id is first read after the earlier ones were written, so a write that reached a neighbour's
// bits would show there.
TEST_F(AxisSettings, PropertiesKeepTheirOwnBits)
{
    StartWith({sim::ServoDrive(1), sim::ServoDrive(2, {}, {0x6040}, {0x6041, 0x6077})});
    for (const uint32_t id : {0, 10, 20, 30, 40, 50, 70, 71, 72, 73})
    {
        EXPECT_CALL_GIVES(ecmSxCfg_GetMioProp(kNet, 0, id, &err), id == 50, 0);
        // 0xD is binary 1101. The ids from 72 on keep three bits and read 101, which is 5, while
        // the others keep the lowest and read 1. Id 50 starts at 1, so it gets 0xE, whose lowest
        // bit is 0.
        EXPECT_NE(ecmSxCfg_SetMioProp(kNet, 0, id, id == 50 ? 0xE : 0xD, &err), 0U);
        EXPECT_CALL_GIVES(ecmSxCfg_GetMioProp(kNet, 0, id, &err), id >= 72 ? 5 : id != 50, 0);
    }
    // The write to id 15 is accepted, and only the read reports an error.
    EXPECT_NE(ecmSxCfg_SetMioProp(kNet, 0, 15, 1, &err), 0U);
    EXPECT_CALL_GIVES(ecmSxCfg_GetMioProp(kNet, 0, 15, &err), 0, -21010);
    // Id 60 does not give back what was written: axis 1 reads 1 after 0x1F, and axis 0 reads 2.
    EXPECT_NE(ecmSxCfg_SetMioProp(kNet, 1, 60, 0x1F, &err), 0U);
    EXPECT_CALL_GIVES(ecmSxCfg_GetMioProp(kNet, 1, 60, &err), 1, 0);
    EXPECT_CALL_GIVES(ecmSxCfg_GetMioProp(kNet, 0, 60, &err), 2, 0);
}

TEST_F(AxisSettings, PositionsMustBeFiniteAndOtherAxesMustExist)
{
    StartEnabled({0});
    for (const double value : {std::nan(""), HUGE_VAL, -HUGE_VAL})
    {
        EXPECT_CALL_GIVES(ecmSxMot_Move(kNet, 0, value, &err), 0, -60);
        EXPECT_CALL_GIVES(ecmSxMot_MoveTo(kNet, 0, value, &err), 0, -60);
        EXPECT_CALL_GIVES(ecmSxMot_MoveStart(kNet, 0, value, &err), 0, -60);
        EXPECT_CALL_GIVES(ecmSxMot_MoveToStart(kNet, 0, value, &err), 0, -60);
        EXPECT_CALL_GIVES(ecmSxSt_SetPosition(kNet, 0, value, &err), 0, -60);
    }
    // This is 2 to the power of 31, the first whole number beyond the largest int32_t.
    EXPECT_CALL_GIVES(ecmSxSt_SetPosition(kNet, 0, 2'147'483'648.0, &err), 0, -60);
    EXPECT_CALL_GIVES(ecmSxCfg_SetSyncOtherEnv(kNet, 0, 1, 9, 0, 0, &err), 0, -30);
    // Cut to 16 bits, 0x10000 would be 0 and name an axis that exists, so the check has to see the
    // full number.
    EXPECT_CALL_GIVES(ecmMsCfg_SetSlvEnv(kNet, 0, 0x10000, 0, &err), 0, -30);

    // Finite, but more than can be planned: that shows only when the start is run.
    EXPECT_CALL_GIVES(ecmSxMot_Move(kNet, 0, 1e300, &err), 0, -21010);
    // None of the refused calls may have moved the motor.
    EXPECT_EQ(Travel(0), 0);
}

} // namespace
} // namespace ravo::test
