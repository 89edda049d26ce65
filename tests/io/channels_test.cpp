#include "platform/thread.h"
#include "state/app.h"
#include "state/image.h"
#include "tests/support/engine_fixture.h"

#include <cmath>
#include <limits>
#include <thread>

namespace ravo::test
{
namespace
{

using testing::ElementsAre;

using Digital = EngineTest;

TEST_F(Digital, ManyChannelsAtOnceCrossBytesAndModules)
{
    // Outputs: bits 3-6 of byte 0, then bit 7 of it and bits 0-2 of byte 1, then bytes 2-9.
    Start({sim::IoModule(3, 3), sim::MakerModule(25, 4, 4).WithLoopback(),
           sim::MakerModule(25, 4, 4).WithLoopback(), sim::MakerModule(6, 64, 72).WithLoopback()});
    EXPECT_CALL_GIVES(ecdoGetLogMemAddrOfChan(kNet, 4, &err), 7 << 16 | 0, 0);
    EXPECT_CALL_GIVES(ecdiGetLogMemAddrOfChan(kNet, 5, &err), 0 << 16 | 1, 0);

    EXPECT_CALL_GIVES(ecdoPutMulti(kNet, 2, 40, 0xC1234567, &err), 1, 0); // at most 32
    EXPECT_CALL_GIVES(ecdoPutMulti(kNet, 70, 8, 0xFF, &err), 1, 0);       // the last two exist
    EXPECT_CALL_GIVES(ecdoPutMulti(kNet, 0xFFFFFFFF, 8, 0xFF, &err), 1, 0);
    EXPECT_CALL_GIVES(ecdoPutOne(kNet, 0, 2, &err), 1, 0);
    Cycles(4);

    EXPECT_THAT(segment[1].Outputs(), ElementsAre(0));
    EXPECT_THAT(segment[2].Outputs(), ElementsAre(0b1101));
    EXPECT_THAT(segment[3].Outputs(), ElementsAre(0b1001));
    EXPECT_THAT(segment[4].Outputs(), ElementsAre(0x15, 0x8D, 0x04, 0x03, 0, 0, 0, 0xC0));
    EXPECT_CALL_GIVES(ecdiGetMulti(kNet, 2, 32, &err), 0xC1234567, 0);
    EXPECT_CALL_GIVES(ecdoGetMulti(kNet, 2, 5, &err), 0x07, 0);
    EXPECT_CALL_GIVES(ecdoGetMulti(kNet, 69, 32, &err), 0b110, 0);
    EXPECT_CALL_GIVES(ecdoGetMulti(kNet, 2, 0, &err), 0, 0);
    EXPECT_CALL_GIVES(ecdoGetOne(kNet, 72, &err), 0, -30);
}

TEST_F(Digital, AChannelBeyondTheImageIsNotMapped)
{
    Start({sim::IoModule(8 * 1000, 0), sim::IoModule(8 * 1047, 0), sim::MakerModule(14, 16, 0)});
    EXPECT_CALL_GIVES(ecdoPutOne(kNet, 8, 1, &err), 0, -90);
    EXPECT_CALL_GIVES(ecdoGetOne(kNet, 8, &err), 0, -90);
    EXPECT_CALL_GIVES(ecdoPutMulti(kNet, 1, 15, 0xFFFF, &err), 1, 0);
    EXPECT_CALL_GIVES(ecdoGetMulti(kNet, 0, 16, &err), 0xFE, 0);
    EXPECT_EQ(image::Load<uint8_t>(theApp.ActiveBlock().statusImage, 0), 0);
    Cycles(2);
    EXPECT_THAT(segment[3].Outputs(), ElementsAre(0xFE, 0));
}

TEST_F(Digital, AWriterWaitsForTheOutputMutexButNotForEver)
{
    Start({sim::MakerModule(26, 8, 8)});
    platform::NamedMutex mutex;
    ASSERT_TRUE(mutex.Open("RavoECATSDK_DO_MUTEX_00"));
    const platform::NamedLock held(mutex, 0ms);
    platform::Thread writer;
    writer.Start("writer", [] { ecdoPutOne(kNet, 0, 1, nullptr); });
    Cycles(190);
    EXPECT_THAT(segment[1].Outputs(), ElementsAre(0));
    Cycles(20);
    EXPECT_THAT(segment[1].Outputs(), ElementsAre(1));
}

// With threads of the system, since virtual time never interrupts one within a write.
TEST(ImageBits, WritersOfOneByteLoseNoBit)
{
    std::array<uint8_t, 1> byte{};
    std::atomic<int> lost = 0;
    const auto toggle = [&](size_t bit)
    {
        for (uint32_t i = 0; i < 300'000; ++i)
        {
            image::StoreBits(byte, bit, 1, i & 1);
            lost += image::LoadBits(byte, bit, 1) != (i & 1) ? 1 : 0;
        }
    };
    std::thread other(toggle, 3);
    toggle(4);
    other.join();
    EXPECT_EQ(lost, 0);
}

class Analog : public EngineTest
{
protected:
    using Type = AioChanRec::DataType;
    using Scaling = AioChanRec::Scaling;

    Analog()
    {
        Start({sim::MakerModule(16, 64, 64).WithLoopback().WithMailbox(sim::kCoe),
               sim::MakerModule(22, 0, 64)});
    }

    // A bring-up makes only plain signed records, so the others are put in by hand.
    static void SetRecords(uint16_t byte, uint32_t layout, float min = 0, float max = 10)
    {
        NetBlock& block = theApp.ActiveBlock();
        block.aoMap[0] = block.aiMap[0] = {1, byte, layout, min, max};
    }
};

TEST_F(Analog, ScaledWritesSaturate)
{
    constexpr uint32_t kSigned = AioChanRec::Layout(0, 16);
    constexpr uint32_t kUnsigned = AioChanRec::Layout(0, 16, Type::Unsigned);
    constexpr uint32_t kFactor = AioChanRec::Layout(0, 16, Type::Signed, Scaling::Factor);
    const struct
    {
        uint32_t layout;
        double value, min, max;
        uint32_t raw;
    } cases[] = {
        {kSigned, 10, -10, 10, 0x7FFF},
        {kSigned, -10, -10, 10, 0x8000},
        {kSigned, 0, -10, 10, 0xFFFF},
        {kSigned, 5, -10, 10, 16383},
        {kSigned, 10.1, -10, 10, 0x7FFF},
        {kSigned, -1e308, -10, 10, 0x8000},
        {kSigned, 10, 10, -10, 0x8000},
        {kUnsigned, 10, 0, 10, 0xFFFF},
        {kUnsigned, 5, 0, 10, 0x8000},
        {kUnsigned, -1, 0, 10, 0},
        {kFactor, 10.4, 0.5, 1, 20},
        {kFactor, -3.7, 0, 1, 0xFFFD},
        {kFactor, 1e9, 0.5, 1, 0x7FFF},
        {AioChanRec::Layout(0, 32), 100, -100, 100, 0x7FFFFFFF},
        {AioChanRec::Layout(0, 32, Type::Unsigned), 11, 0, 10, 0xFFFFFFFF},
    };
    for (const auto& one : cases)
    {
        SCOPED_TRACE(&one - cases);
        SetRecords(0, one.layout);
        EXPECT_CALL_GIVES(ecaoSetChanVal_FS(kNet, 0, one.value, one.min, one.max, &err), 1, 0);
        EXPECT_CALL_GIVES(ecaoGetOutValue_I(kNet, 0, &err), one.raw, 0);
    }
}

// Bounds far apart are as good as any: only each one must be finite.
TEST_F(Analog, ScaledValuesTakeEveryFiniteRange)
{
    constexpr double kMax = std::numeric_limits<double>::max();
    const struct
    {
        double min, max;
    } ranges[] = {{-10, 10}, {-1e308, 1e308}, {1e308, -1e308}, {-kMax, kMax}, {kMax, -kMax}, {-kMax, 0}};
    SetRecords(0, AioChanRec::Layout(0, 16));
    for (const auto& range : ranges)
    {
        SCOPED_TRACE(testing::Message() << range.min << " to " << range.max);
        EXPECT_CALL_GIVES(ecaoSetChanVal_FS(kNet, 0, range.min, range.min, range.max, &err), 1, 0);
        EXPECT_CALL_GIVES(ecaoGetOutValue_I(kNet, 0, &err), 0x8000, 0);
        EXPECT_DOUBLE_EQ(ecaoGetOutValue_FS(kNet, 0, range.min, range.max, &err), range.min);

        EXPECT_CALL_GIVES(
            ecaoSetChanVal_FS(kNet, 0, range.min / 2 + range.max / 2, range.min, range.max, &err), 1, 0);
        EXPECT_CALL_GIVES(ecaoGetOutValue_I(kNet, 0, &err), 0xFFFF, 0);

        ecaoSetChanVal_I(kNet, 0, 0x7FFF, &err);
        const double scale = std::max(std::abs(range.min), std::abs(range.max));
        EXPECT_NEAR(ecaoGetOutValue_FS(kNet, 0, range.min, range.max, &err), range.max, scale * 1e-15);
    }
}

TEST_F(Analog, ValuesComeBackScaled)
{
    EXPECT_CALL_GIVES(ecaoSetChanVal_I(kNet, 0, 0x1FFFF, &err), 1, 0);
    EXPECT_CALL_GIVES(ecaoGetOutValue_I(kNet, 0, &err), 65535, 0);
    EXPECT_CALL_GIVES(ecaoGetOutValue_I(kNet, 1, &err), 0, 0);
    EXPECT_NEAR(ecaoGetOutValue_F(kNet, 0, &err), -0.00015259021896696368, 1e-14);
    EXPECT_NEAR(ecaoGetOutValue_FS(kNet, 1, 4, 20, &err), 12.000122072175174, 1e-14);

    SetRecords(1, AioChanRec::Layout(4, 12, Type::Unsigned), 0, 4096);
    ecaoSetChanVal_I(kNet, 0, 0xABC, &err);
    Cycles(3);
    EXPECT_THAT(segment[1].Outputs(), ElementsAre(0xFF, 0xCF, 0xAB, 0, 0, 0, 0, 0));
    EXPECT_CALL_GIVES(ecaiGetChanVal_F(kNet, 0, &err), 0xABC, 0);

    SetRecords(1, AioChanRec::Layout(4, 12, Type::Signed, Scaling::Factor));
    EXPECT_CALL_GIVES(ecaiGetChanVal_FS(kNet, 0, 0.5F, 0, &err), (0xABC - 4096) / 2, 0);
    SetRecords(1, AioChanRec::Layout(4, 12, Type{2}));
    EXPECT_CALL_GIVES(ecaiGetChanVal_F(kNet, 0, &err), 0, 0);
    EXPECT_CALL_GIVES(ecaoGetOutValue_F(kNet, 0, &err), 0xABC, 0);
}

TEST_F(Analog, ARefusedWriteChangesNothing)
{
    constexpr uint32_t kPlain = AioChanRec::Layout(0, 16);
    const struct
    {
        uint16_t byte;
        uint32_t layout;
        double value, min, max;
        int32_t error;
    } cases[] = {
        {0, kPlain, NAN, 0, 10, -60},
        {0, kPlain, INFINITY, 0, 10, -60},
        {0, kPlain, 1, -INFINITY, 10, -60},
        {0, kPlain, 1, 0, NAN, -60},
        {0, kPlain, 1, 5, 5, -100},
        {0, AioChanRec::Layout(0, 0), 1, 0, 10, -100},
        {0, AioChanRec::Layout(0, 33), 1, 0, 10, -100},
        {0, AioChanRec::Layout(9, 16), 1, 0, 10, -100},
        {0, AioChanRec::Layout(0, 16, Type{2}), 1, 0, 10, -100},
        {0, AioChanRec::Layout(0, 16, Type::Signed, Scaling{2}), 1, 0, 10, -100},
        {2047, kPlain, 1, 0, 10, -90},
        {2048, kPlain, 1, 0, 10, -90},
    };
    for (const auto& one : cases)
    {
        SCOPED_TRACE(&one - cases);
        SetRecords(one.byte, one.layout);
        EXPECT_CALL_GIVES(ecaoSetChanVal_FS(kNet, 0, one.value, one.min, one.max, &err), 0, one.error);
    }
    EXPECT_EQ(theApp.ActiveBlock().outImage, ProcessImage{});

    theApp.ActiveBlock().aiChanCount = 130;
    EXPECT_CALL_GIVES(ecaiGetNumChannels(kNet, &err), 130, 0);
    EXPECT_CALL_GIVES(ecaiGetChanVal_I(kNet, 100, &err), 0, -30);
    EXPECT_CALL_GIVES(ecaiGetNumChannels(kNet, &err), 100, 0);
}

using RangeModes = EngineTest;

TEST_F(RangeModes, GoBySdoToTheModulesThatHaveThem)
{
    WriteMakerSection("AiRangeModeProduct=0x1601\n");
    sim::Segment other{sim::Coupler(), sim::MakerModule(16, 64, 0)};
    const sim::Adapter second("sim1", other);
    Start({sim::MakerModule(17, 64, 0).WithMailbox(sim::kCoe),
           sim::MakerModule(16, 64, 0)
               .WithMailbox(sim::kCoe)
               .WithObject({0x2002, 1, sim::Le<int32_t>(0)})
               .WithObject({0x2120, 0, sim::Le<uint16_t>(0)}),
           sim::MakerModule(22, 0, 64).WithMailbox(sim::kCoe).WithObject({0x0000, 3, sim::Le<int32_t>(5)}),
           sim::MakerModule(23, 0, 64)});
    WriteMakerSection("");

    EXPECT_CALL_GIVES(ecaoSetVoltRangeMode(kNet, 6, 3, &err), 1, 0);
    using Download = sim::Coe::Download;
    EXPECT_THAT(segment[2].Coe().Downloads(),
                ElementsAre(Download{0x2002, 1, {3, 0, 0, 0}}, Download{0x2120, 0, {1, 0}}));
    EXPECT_CALL_GIVES(ecaoGetVoltRangeMode(kNet, 6, &err), 3, 0);
    EXPECT_CALL_GIVES(ecaoSetVoltRangeMode(kNet, 7, 3, &err), 0, -50017);
    EXPECT_CALL_GIVES(ecaoGetVoltRangeMode(kNet, 7, &err), 0, -50017);
    EXPECT_CALL_GIVES(ecaoSetVoltRangeMode(kNet, 2, 3, &err), 0, -50019);

    EXPECT_CALL_GIVES(ecaiGetVoltRangeMode(kNet, 3, &err), 5, 0);
    EXPECT_CALL_GIVES(ecaiSetVoltRangeMode(kNet, 3, 2, &err), 1, 0);
    EXPECT_THAT(segment[3].Coe().Downloads(), ElementsAre(Download{0x0000, 3, {2, 0, 0, 0}}));
    EXPECT_CALL_GIVES(ecaiGetVoltRangeMode(kNet, 4, &err), 0, -50019);

    Scan(1);
    EXPECT_CALL_GIVES(ecaoSetVoltRangeMode(kNet, 6, 1, &err), 0, -25);
    ecGn_UnloadDevices(&err);
}

} // namespace
} // namespace ravo::test
