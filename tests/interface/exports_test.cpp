#include "platform/debug_output.h"
#include "tests/interface/export_table.h"
#include "tests/support/engine_fixture.h"

#include <algorithm>
#include <set>

namespace
{

thread_local std::vector<std::string> g_traced; // by thread, which keeps the cycle's dump out

} // namespace

// Linked in place of the platform's.
void ravo::platform::WriteDebugOutput(const char* text) noexcept
{
    g_traced.emplace_back(text);
}

namespace ravo::test
{
namespace
{

constexpr int32_t kUntouched = 12345;

std::string Shown(char format, const Passed& value)
{
    if (format == 'x' || format == 'h')
        return Printed(format == 'x' ? "0x%zx" : "%zx", value.bits);
    if (format == 'g' || format == 'f')
        return Printed(format == 'g' ? "%g" : "%f", value.real);
    if (format == 's')
        return value.bits != 0 ? reinterpret_cast<const char*>(value.bits) : "(null)";
    return std::to_string(static_cast<int32_t>(value.bits));
}

std::string EntryLine(const Export& row, const AnyCall& call)
{
    std::string arguments;
    for (size_t i = 0; i < call.passed.size(); ++i)
    {
        if (row.formats.at(i) != '-')
            arguments += (arguments.empty() ? "" : ", ") + Shown(row.formats[i], call.passed[i]);
    }
    const std::string name = row.function.name;
    return "<ENTER> " + (row.quirks.entry != nullptr ? row.quirks.entry : name + " (") + arguments + "): \n";
}

void CallAtLevel(const Export& row, AnyCall& call, int level)
{
    ecDlog_SetLogLevel(level, nullptr);
    g_traced.clear();
    row.function(call);
}

// The call is traced at its own level and not below, and does the same with and without pErr.
void Expect(const Export& row, Arguments arguments, Answer answer)
{
    SCOPED_TRACE(testing::Message() << row.function.name << '(' << arguments.first << ", " << arguments.second
                                    << (arguments.withBuffers ? ")" : ") with null pointers"));
    const std::string exitMark = "<EXIT > " + std::string(row.function.name) + "(): ";

    int32_t error = kUntouched;
    for (int32_t* pErr : {&error, static_cast<int32_t*>(nullptr)})
    {
        AnyCall call(arguments, pErr);
        CallAtLevel(row, call, row.level);
        EXPECT_EQ(call.result, answer.result != nullptr ? answer.result : call.result);
        EXPECT_FALSE(answer.error != 0 && call.WroteToABuffer());

        constexpr size_t kStamp = std::string_view("[09:05:01:042] <000000017> ").size();
        ASSERT_GE(g_traced.size(), 2U);
        EXPECT_EQ(g_traced.front().substr(kStamp), EntryLine(row, call));
        EXPECT_EQ(g_traced.back().substr(kStamp), exitMark + "Ret=" + call.result +
                                                      ", Err=" + std::to_string(answer.error) +
                                                      (answer.completed ? "\n\n" : "\n"));
    }
    EXPECT_EQ(error, row.quirks.leavesErr || row.formats.empty() ? kUntouched : answer.error);

    AnyCall call(arguments, nullptr);
    CallAtLevel(row, call, row.level - 1);
    EXPECT_THAT(g_traced, testing::Not(testing::Contains(testing::HasSubstr(exitMark))));
}

void ExpectOfLife(std::string_view name, int32_t error)
{
    const auto named = [name](const Export& row) { return row.function.name == name; };
    Expect(*std::find_if(std::begin(kExports), std::end(kExports), named), {}, Completed(error, "1"));
}

// Calls that would change something are left to the tests of what they change.
void ExpectWithNullPointers(const Export& row, int32_t first, int32_t second)
{
    const std::string_view name = row.function.name;
    if (row.quirks.onNull || name.find("Get") != name.npos || name.find("_Is") != name.npos)
        Expect(row, {first, second, false}, row.quirks.onNull.value_or(Completed(0, nullptr)));
}

void ExpectWithoutNetwork(int32_t netId)
{
    for (const Export& row : kExports)
    {
        if (row.scope == Library)
            ExpectWithNullPointers(row, -1, 11);
        if (row.scope < Network)
            continue;
        // The network is checked first, so what else is wrong makes no difference.
        Expect(row, {netId, 1, true}, Refused(-20, row.quirks.refusedResult));
        Expect(row, {netId, 4000, false}, Refused(-20, row.quirks.refusedResult));
    }
}

void ExpectWithBadNumbers(Scope scope, std::initializer_list<int32_t> numbers, int32_t error)
{
    for (const Export& row : kExports)
    {
        if (row.scope != scope)
            continue;
        const Answer usual = scope == Offset ? Completed(error) : Refused(error, row.quirks.refusedResult);
        for (const int32_t number : numbers)
        {
            for (const bool withBuffers : {true, false})
                Expect(row, {kNet, number, withBuffers}, row.quirks.onBadNumber.value_or(usual));
        }
    }
}

// The demo segment, on the only adapter: 6 slaves, axes 0 and 1, and at most 12 channels of each kind.
void ExpectOfScannedNetwork(bool hasAxes)
{
    ExpectWithoutNetwork(-1);
    ExpectWithoutNetwork(1);
    ExpectWithBadNumbers(Offset, {200, 2048, -1}, -60);
    ExpectWithBadNumbers(Slave, {7, 200, -1}, -25);
    ExpectWithBadNumbers(Channel, {12, 65536, -1}, -30);
    ExpectWithBadNumbers(Axis, {hasAxes ? 2 : 0, 64, 65536, -1}, -30);
    for (const Export& row : kExports)
    {
        if (row.scope >= Network && (row.scope != Axis || hasAxes))
            ExpectWithNullPointers(row, kNet, 1);
    }
}

using Exports = EngineTest;

TEST_F(Exports, AnswerAndTraceBadArgumentsBeforeALoadWhileRunningAndAfterAnUnload)
{
    ecDlog_SetLogType(RAVO_LOG_DEBUGGER, nullptr);
    g_DbgLog.ErrLogType = 0;

    ExpectWithoutNetwork(kNet);
    ExpectOfLife("ecGn_UnloadDevices", -20);

    ExpectOfLife("ecGn_LoadDevices", 0);
    ExpectOfLife("ecGn_GetNumNetworks", 0);
    Start(sim::DemoDevices());
    ExpectOfScannedNetwork(true);
    EXPECT_EQ(ecNet_GetAlState(kNet, &err), RAVO_AL_OP);

    ExpectOfLife("ecGn_UnloadDevices", 0);
    ExpectOfScannedNetwork(false);
}

TEST(ExportTable, HoldsEveryFunctionOfTheHeader)
{
    std::multiset<std::string> declared;
    std::ifstream header(PUBLIC_HEADER);
    for (std::string line; std::getline(header, line);)
    {
        line = line.substr(0, line.find('('));
        if (line.starts_with("RAVO_API "))
            declared.insert(line.substr(line.rfind(' ') + 1));
    }
    std::multiset<std::string> listed;
    for (const Export& row : kExports)
        listed.insert(row.function.name);
    EXPECT_EQ(listed, declared);
    EXPECT_EQ(declared.size(), 136U);
}

} // namespace
} // namespace ravo::test
