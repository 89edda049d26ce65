#include "state/app.h"
#include "tests/slave/files.h"
#include "tests/support/engine_fixture.h"

#include <functional>
#include <memory>

namespace ravo::test
{
namespace
{

using testing::Each;
using testing::ElementsAre;
using testing::FieldsAre;
using testing::HasSubstr;

using SlaveServices = EngineTest;

TEST_F(SlaveServices, TellIdentityAndState)
{
    Start({sim::Coupler(),
           sim::IoModule(8, 8).WithIdentity(0x1234, 0x5678, 9).WithAlias(77).WithName("Valves")},
          kMirrorOff & ~RAVO_ENGINE_MODE_AUTO_RECOVER);
    SlaveProdInfo info{};
    EXPECT_CALL_GIVES(ecSlv_GetProdInfo_A(kNet, 2, &info, &err), 1, 0);
    EXPECT_THAT(info, FieldsAre(0, 8, 0, 0x1002, 77, 0x1234, 0x5678, 9, segment[2].Register<uint16_t>(0x140),
                                0, 0, testing::StrEq("Valves")));

    segment[2].DropTo(sim::kSafeOp, 0x1B);
    Cycles(1100);
    EXPECT_CALL_GIVES(ecSlv_GetAlState_A(kNet, 1, &err), 8, 0);
    EXPECT_CALL_GIVES(ecSlv_GetAlState_A(kNet, 2, &err), 0x14, 0);
    SlaveStateInfo state{};
    BytesOf(state).back() = 0xEE;
    EXPECT_CALL_GIVES(ecSlv_GetState_A(kNet, 2, &state, &err), 1, 0);
    EXPECT_THAT(state, FieldsAre(0x14, 0x1B, 0));
    EXPECT_EQ(BytesOf(state).back(), 0xEE) << "a caller may have packed the record into five bytes";

    segment[2].Unplug();
    Cycles(1100);
    EXPECT_CALL_GIVES(ecSlv_GetState_A(kNet, 2, &state, &err), 1, 0);
    EXPECT_EQ(state.lost, 1);
}

TEST_F(SlaveServices, PointAtTheSlavesOwnProcessData)
{
    Start({sim::IoModule(16, 0), sim::IoModule(0, 8), sim::IoModule(24, 16), sim::IoModule(4, 0)});
    EXPECT_CALL_GIVES(ecSlv_InPDO_GetBufPtr_A(kNet, 1, &err), nullptr, 0);
    EXPECT_CALL_GIVES(ecSlv_InPDO_GetBufLen_A(kNet, 1, &err), 0, 0);
    EXPECT_CALL_GIVES(ecSlv_OutPDO_GetBufPtr_A(kNet, 2, &err), nullptr, 0);
    EXPECT_CALL_GIVES(ecSlv_OutPDO_GetBufLen_A(kNet, 3, &err), 3, 0);
    EXPECT_CALL_GIVES(ecSlv_InPDO_GetBufLen_A(kNet, 3, &err), 2, 0);
    EXPECT_CALL_GIVES(ecSlv_OutPDO_GetBufLen_A(kNet, 4, &err), 0, 0);

    ecSlv_OutPDO_GetBufPtr_A(kNet, 3, &err)[2] = 0xA5;
    ecSlv_OutPDO_GetBufPtr_A(kNet, 4, &err)[0] = 0x09;
    segment[3].SetInputs({0x11, 0x22});
    Cycles(3);
    EXPECT_THAT(segment[3].Outputs(), ElementsAre(0, 0, 0xA5));
    EXPECT_THAT(segment[4].Outputs(), ElementsAre(0x09));
    EXPECT_EQ(ecSlv_InPDO_GetBufPtr_A(kNet, 3, &err)[1], 0x22);
}

TEST_F(SlaveServices, ReachRegisters)
{
    Start({sim::Coupler(), sim::Coupler()});
    const sim::Bytes data = Noise(128);
    sim::Bytes buffer(129, 0xEE);
    EXPECT_CALL_GIVES(ecSlv_WriteReg_A(kNet, 2, 0x0F80, 128, data.data(), &err), 0, 0);
    EXPECT_EQ(segment[2].Memory(0x0F80, 128), data);
    EXPECT_CALL_GIVES(ecSlv_ReadReg_A(kNet, 2, 0x0F80, 128, buffer.data(), &err), 0, 1);
    EXPECT_EQ(buffer, sim::Join({data, {0xEE}}));

    segment[2].Unplug();
    EXPECT_CALL_GIVES(ecSlv_ReadReg_A(kNet, 2, 0x0130, 2, buffer.data(), &err), 0, 0);
    EXPECT_CALL_GIVES(ecSlv_WriteReg_A(kNet, 2, 0x0F80, 2, data.data(), &err), 0, -50018);
    adapter.Unplug();
    EXPECT_CALL_GIVES(ecSlv_ReadReg_A(kNet, 1, 0x0130, 2, buffer.data(), &err), 0, -1);
    EXPECT_CALL_GIVES(ecSlv_WriteReg_A(kNet, 1, 0x0F80, 2, data.data(), &err), 0, -50018);
}

TEST_F(SlaveServices, MoveSdosAndRecordTheLastOne)
{
    Start({sim::Coupler(), sim::FirmwareModule().WithCompleteAccess()});
    const LastSdoRecord& last = theApp.ActiveBlock().lastSdo;
    const auto recorded = [&](sim::Bytes data)
    {
        data.resize(128);
        return testing::ElementsAreArray(data);
    };

    const sim::Bytes text = Noise(128);
    sim::Bytes buffer(128);
    EXPECT_CALL_GIVES(ecSlv_WriteCoeSdo_A(kNet, 2, 0x2001, 0, 0, 128, text.data(), &err), 1, 0);
    EXPECT_EQ(segment[2].Objects().Value(0x2001), text);
    EXPECT_THAT(last, FieldsAre(2, 0x2001, 0, 128, 0, recorded(text)));
    EXPECT_CALL_GIVES(ecSlv_ReadCoeSdo_A(kNet, 2, 0x2001, 0, 0, 128, buffer.data(), &err), 128, 0);
    EXPECT_EQ(buffer, text);

    EXPECT_CALL_GIVES(ecSlv_ReadCoeSdo_A(kNet, 2, 0x1018, 1, 0, 128, buffer.data(), &err), 4, 0);
    EXPECT_THAT(last, FieldsAre(2, 0x1018, 1, 4, 0, recorded(segment[2].Objects().Value(0x1018, 1))));
    EXPECT_CALL_GIVES(ecSlv_ReadCoeSdo_A(kNet, 2, 0x1018, 1, 0x100, 128, buffer.data(), &err), 16, 0);

    EXPECT_CALL_GIVES(ecSlv_ReadCoeSdo_A(kNet, 2, 0x7777, 3, 0, 4, buffer.data(), &err), 4, -50015);
    EXPECT_THAT(last, FieldsAre(2, 0x7777, 3, 0, -50015, Each(0)));
    EXPECT_CALL_GIVES(ecSlv_WriteCoeSdo_A(kNet, 1, 0x2000, 0, 0, 4, text.data(), &err), 0, -50017);
    EXPECT_THAT(last, FieldsAre(1, 0x2000, 0, 4, -50017, Each(0)));
}

// A slave keeps a segmented transfer open until its end or an abort, and refuses any other transfer
// meanwhile.
TEST_F(SlaveServices, AbortTheSdoTransfersThatTheyGiveUp)
{
    // Through mailboxes of 48 bytes, 128 bytes go as 32 in the first message and segments of 39, 39 and 18.
    sim::Device device = sim::FirmwareModule();
    device.writeMailboxSize = device.readMailboxSize = 48;
    Start({device});
    sim::Slave& slave = segment[1];

    using Spoil = std::function<void(sim::Messages&)>;
    const auto flip = [](size_t byte, uint8_t bits) -> Spoil
    { return [=](sim::Messages& answers) { answers.at(0).at(byte) ^= bits; }; };
    const Spoil silence = [](sim::Messages& answers) { answers.clear(); };
    const struct
    {
        const char* what;
        bool upload;
        size_t objectSize;
        size_t answer; // that is spoiled, from the first
        Spoil spoil;
        uint32_t abort;
    } cases[] = {
        {"too large for the buffer", true, 200, 0, {}, 0x05040005},
        {"toggle not alternated", true, 128, 1, flip(8, 0x10), 0x05030000},
        {"a download segment answered", true, 128, 1, flip(8, 0x20), 0x05040001},
        {"more than announced", true, 128, 0, flip(12, 0xC0), 0x06070012},
        {"no segment answer", true, 128, 2, silence, 0x05040000},
        {"toggle not alternated", false, 128, 1, flip(8, 0x10), 0x05030000},
        {"an upload segment answered", false, 128, 1, flip(8, 0x20), 0x05040001},
        {"no segment answer", false, 128, 2, silence, 0x05040000},
    };
    const sim::Bytes text = Noise(128);
    sim::Bytes buffer(128);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        slave.Objects().SetValue(0x2001, 0, Noise(c.objectSize, 2));
        slave.Coe().ClearAbortRequests();
        slave.Mailbox().SetScript(
            [&c, seen = std::make_shared<size_t>()](const sim::Bytes&, sim::Messages& answers)
            {
                if ((*seen)++ == c.answer && c.spoil)
                    c.spoil(answers);
            });
        err = 0;
        if (c.upload)
            ecSlv_ReadCoeSdo_A(kNet, 1, 0x2001, 0, 0, 128, buffer.data(), &err);
        else
            ecSlv_WriteCoeSdo_A(kNet, 1, 0x2001, 0, 0, 128, text.data(), &err);
        slave.Mailbox().SetScript({});

        EXPECT_EQ(err, c.upload ? -50015 : -50017);
        EXPECT_THAT(slave.Coe().AbortRequests(),
                    ElementsAre(sim::Coe::AbortRequest{{0x2001, 0}, c.abort, true}));
        EXPECT_EQ(slave.Coe().OpenTransfer(), std::nullopt);
        EXPECT_CALL_GIVES(ecSlv_ReadCoeSdo_A(kNet, 1, 0x1018, 1, 0, 4, buffer.data(), &err), 4, 0);
    }
}

TEST_F(SlaveServices, TraceTheBytesOfShortTransfers)
{
    Start({sim::IoModule(8, 0).WithIdentity(0x0A0B0C0D, 1)});
    sim::Bytes buffer(128, 0x5A);
    testing::internal::CaptureStderr();
    ecDlog_SetLogType(RAVO_LOG_DEBUGGER, &err);
    ecDlog_SetLogLevel(3, &err);
    ecSlv_WriteReg_A(kNet, 1, 0x0F80, 2, buffer.data(), &err);
    ecSlv_ReadEEPR_A(kNet, 1, 16, 3, buffer.data(), &err);
    ecSlv_ReadReg_A(kNet, 1, 0x0F80, 128, buffer.data(), &err);
    ecSlv_InPDO_GetBufLen_A(kNet, 11, nullptr);
    ecDlog_SetLogLevel(0, &err);

    const std::string trace = testing::internal::GetCapturedStderr();
    EXPECT_THAT(trace, HasSubstr("[in] pData[] = (HEX){5a 5a}\n"));
    EXPECT_THAT(trace, HasSubstr("[out] pBuf[] = (HEX){0d 0x0c 0x0b}\n"));
    EXPECT_THAT(trace, testing::Not(HasSubstr("[out] pBuf[] = (HEX){5a")));
    EXPECT_THAT(trace, HasSubstr("ecSlv_ReadReg_A(): Ret=0, Err=1\n\n"));
    EXPECT_THAT(trace, HasSubstr("ecSlv_InPDO_GetBufLen_A (0x0, 0xb, 0x0): "));
}

// Every export, with arguments that are good until a test spoils one.
class BadArguments : public EngineTest
{
protected:
    struct Arguments
    {
        int32_t net = kNet;
        uint16_t slave = 1;
        int32_t length = 2;
        int32_t eepromLength = 2;
        uint32_t eepromWord = 0x100;
        bool nullBuffer = false;
        bool nullPath = false;
        int32_t saveType = 1;
        int32_t loadType = 3;
    };

    enum Group
    {
        Lookups = 1,
        Infos = 2,
        Transfers = 4,
        EepromWords = 8,
        Save = 16,
        LoadImage = 32,
        Firmware = 64,
        OnTheWire = Transfers | EepromWords | Save | LoadImage | Firmware,
        All = Lookups | Infos | OnTheWire
    };

    void ExpectRefused(int groups, const Arguments& a, int32_t error)
    {
        sim::Bytes buffer(32768, 0xEE);
        const std::string file = MakeFile("image", {1, 2, 3, 4});
        const char* path = a.nullPath ? nullptr : file.c_str();
        uint8_t* bytes = a.nullBuffer ? nullptr : buffer.data();
        void* any = bytes;
        const std::pair<Group, std::function<bool()>> calls[] = {
            {Lookups, [&] { return ecSlv_GetAlState_A(a.net, a.slave, &err); }},
            {Lookups, [&] { return ecSlv_InPDO_GetBufPtr_A(a.net, a.slave, &err); }},
            {Lookups, [&] { return ecSlv_InPDO_GetBufLen_A(a.net, a.slave, &err); }},
            {Lookups, [&] { return ecSlv_OutPDO_GetBufPtr_A(a.net, a.slave, &err); }},
            {Lookups, [&] { return ecSlv_OutPDO_GetBufLen_A(a.net, a.slave, &err); }},
            {Infos,
             [&] { return ecSlv_GetProdInfo_A(a.net, a.slave, static_cast<SlaveProdInfo*>(any), &err); }},
            {Infos,
             [&] { return ecSlv_GetState_A(a.net, a.slave, static_cast<SlaveStateInfo*>(any), &err); }},
            {Transfers, [&] { return ecSlv_ReadReg_A(a.net, a.slave, 0x0F80, a.length, bytes, &err); }},
            {Transfers, [&] { return ecSlv_WriteReg_A(a.net, a.slave, 0x0F80, a.length, bytes, &err); }},
            {Transfers,
             [&] { return ecSlv_ReadCoeSdo_A(a.net, a.slave, 0x2001, 0, 0, a.length, bytes, &err); }},
            {Transfers,
             [&] { return ecSlv_WriteCoeSdo_A(a.net, a.slave, 0x2001, 0, 0, a.length, bytes, &err); }},
            {EepromWords,
             [&]
             {
                 return ecSlv_ReadEEPR_A(a.net, a.slave, std::max(a.eepromWord, 2 * a.eepromWord),
                                         a.eepromLength, bytes, &err);
             }},
            {EepromWords,
             [&]
             {
                 return ecSlv_WriteEEPR_A(a.net, a.slave, a.eepromWord, a.eepromLength,
                                          static_cast<uint16_t*>(any), &err);
             }},
            {Save, [&] { return ecSlv_ReadEeprFile_A(a.net, a.slave, a.saveType, path, bytes, &err); }},
            {LoadImage, [&] { return ecSlv_WriteEeprFile_A(a.net, a.slave, a.loadType, path, bytes, &err); }},
            {Firmware, [&] { return ecSlv_WriteFwFile_A(a.net, a.slave, path, &err); }},
        };

        const size_t frames = adapter.SendCount() + secondAdapter.SendCount();
        for (const auto& call : calls)
        {
            SCOPED_TRACE(testing::Message() << "call " << &call - calls);
            if ((call.first & groups) != 0)
                EXPECT_CALL_GIVES(call.second(), false, error);
        }
        EXPECT_EQ(adapter.SendCount() + secondAdapter.SendCount(), frames);
        EXPECT_THAT(buffer, Each(0xEE));
        EXPECT_THAT(ContentsOf(file), ElementsAre(1, 2, 3, 4));
    }

    ~BadArguments() override { ecGn_UnloadDevices(nullptr); }

    sim::Segment secondSegment{sim::FirmwareModule()};
    sim::Adapter secondAdapter{"sim1", secondSegment};
};

TEST_F(BadArguments, GiveTheirCodeAndChangeNothing)
{
    Start({sim::FirmwareModule()});
    ExpectRefused(All, {.net = -1}, -20);
    ExpectRefused(All, {.net = 2, .slave = 0, .nullBuffer = true, .nullPath = true}, -20);
    ExpectRefused(All, {.net = 1}, -25);
    ExpectRefused(All, {.slave = 0}, -25);
    ExpectRefused(All, {.slave = 2, .nullBuffer = true, .nullPath = true}, -25);
    ExpectRefused(All, {.slave = 0xFFFF}, -25);

    ExpectRefused(Infos | Transfers | EepromWords, {.nullBuffer = true}, -60);
    ExpectRefused(Transfers | EepromWords, {.length = -1, .eepromLength = -1}, -60);
    ExpectRefused(Transfers | EepromWords, {.length = 129, .eepromLength = 65}, -60);
    for (const uint32_t word : {16'380U, 0x8000'0000U, 0xFFFF'FFFFU})
        ExpectRefused(EepromWords, {.eepromLength = 9, .eepromWord = word}, -60);

    ExpectRefused(Save | LoadImage | Firmware, {.nullBuffer = true, .nullPath = true}, -50001);
    ExpectRefused(Save, {.nullBuffer = true, .saveType = 0}, -50006);
    ExpectRefused(Save | LoadImage, {.saveType = 3, .loadType = 2}, -50010);
    ExpectRefused(Save | LoadImage, {.saveType = 0, .loadType = 5}, -50010);
}

TEST_F(BadArguments, ANetworkThatRanBeforeDoesNotReachTheOneThatRunsNow)
{
    Start({sim::FirmwareModule()});
    Scan(1);
    ExpectRefused(OnTheWire, {}, -25);
    SlaveProdInfo info{};
    EXPECT_CALL_GIVES(ecSlv_GetProdInfo_A(kNet, 1, &info, &err), 1, 0);
}

} // namespace
} // namespace ravo::test
