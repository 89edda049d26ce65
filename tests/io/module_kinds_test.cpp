#include "tests/support/engine_fixture.h"

#include <random>

namespace ravo::test
{
namespace
{

using testing::HasSubstr;
using testing::Not;

// Analog channels by the byte at which each begins.
struct Analog
{
    std::vector<size_t> bytes;
    size_t bits;
    double min;
    double max;
};

std::vector<size_t> From(size_t first, size_t last, size_t step)
{
    std::vector<size_t> bytes;
    for (size_t byte = first; byte <= last; byte += step)
        bytes.push_back(byte);
    return bytes;
}

// Digital channels lie on consecutive bits from bit 0.
struct Kind
{
    uint32_t lastProduct;
    size_t outputs;
    size_t inputs;
    std::vector<Analog> analogIn{};
    std::vector<Analog> analogOut{};
    uint32_t revision = 1;
};

std::vector<Kind> AllKinds()
{
    const auto volts = [](std::vector<size_t> bytes, size_t bits = 16) {
        return Analog{bytes, bits, -10, 10};
    };
    const auto amps = [](std::vector<size_t> bytes) { return Analog{bytes, 16, 4, 20}; };
    const auto percent = [](std::vector<size_t> bytes) { return Analog{bytes, 32, -100, 100}; };
    return {
        {0x0101, 4, 24, {amps(From(5, 49, 4))}},
        {0x0202, 0, 8, {amps(From(3, 31, 4))}},
        {0x0301, 0, 0},
        {0x0401, 4, 8, {amps({3, 7, 11, 15})}, {}, 1},
        {0x0402, 4, 8, {amps({3, 7, 11, 15})}, {}, 2},
        {0x0402, 4, 10, {amps({4, 8, 12, 16})}, {}, 3},
        {0x0501, 32, 32},
        {0x0601, 64, 72},
        {0x0701, 0, 0, {amps(From(2, 30, 4))}, {volts(From(0, 22, 2))}},
        {0x0801, 0, 0, {}, {volts(From(0, 38, 2))}},
        {0x0901, 0, 0},
        {0x0A01, 1, 16},
        {0x0B01, 5, 5, {amps({3, 7, 11, 15, 19}), percent({23, 29})}},
        {0x0C02, 0, 0},
        {0x0D07, 0, 16},
        {0x0E07, 16, 0},
        {0x0F02, 4, 0},
        {0x1001, 0, 0, {}, {volts({0, 2, 4, 6})}},
        {0x1102, 0, 0, {}, {volts({0, 2, 4, 6})}},
        {0x1201, 0, 0, {}, {amps({0, 2})}},
        {0x1303, 0, 0, {}, {amps({0, 2, 4, 6})}},
        {0x1401, 0, 0, {volts(From(0, 14, 2))}},
        {0x1501, 0, 0, {amps(From(0, 14, 2))}},
        {0x1601, 0, 0, {volts({0, 2, 4, 6})}},
        {0x1701, 0, 0, {amps({0, 2, 4, 6})}},
        {0x1802, 0, 0, {percent({0, 4, 8, 12})}},
        {0x1901, 4, 4},
        {0x1A04, 8, 8},
        {0x1B05, 0, 32},
        {0x1C05, 32, 0},
        {0x1D01, 0, 0, {volts({0, 4, 8, 12}, 32)}},
        {0x1E01, 0, 0, {volts(From(2, 30, 4))}},
        {0x1F01, 0, 0, {volts(From(2, 62, 4))}},
        {0x2001, 0, 0, {volts({2, 6, 10, 14})}, {volts({0, 2})}},
        {0x2101, 24, 0},
        {0x2201, 0, 24},
        {0x2301, 0, 0, {amps(From(2, 30, 4))}},
        {0x2402, 0, 0, {volts({2, 8, 14, 20}, 32)}},
        {0x2501, 28, 72},
        {0x2601, 0, 0, {amps(From(2, 94, 4))}},
        {0x2701, 8, 16},
        {0x2801, 0, 0, {amps(From(2, 54, 4))}},
        {0x2901, 0, 0, {}, {amps(From(0, 14, 2))}},
    };
}

size_t BitsOf(size_t digital, const std::vector<Analog>& analog)
{
    return analog.empty() ? digital : 8 * analog.back().bytes.back() + analog.back().bits;
}

int32_t FieldAt(const sim::Bytes& data, size_t byte, size_t bits)
{
    return bits == 16 ? sim::Get<int16_t>(data, byte) : sim::Get<int32_t>(data, byte);
}

// All kinds together have more analog inputs than the map holds, so they come as two networks.
class ModuleKinds : public EngineTest, public testing::WithParamInterface<size_t>
{
protected:
    void CheckInputs(uint32_t slave, const Kind& kind)
    {
        for (int round = 0; round < 4; ++round)
        {
            sim::Bytes inputs = segment[slave].Inputs();
            std::generate(inputs.begin(), inputs.end(), [this] { return static_cast<uint8_t>(m_random()); });
            segment[slave].SetInputs(inputs);
            Cycles(3);

            for (uint32_t bit = 0; bit < kind.inputs; ++bit)
            {
                EXPECT_CALL_GIVES(ecdiGetOne(kNet, m_di + bit, &err), inputs[bit / 8] >> bit % 8 & 1, 0);
                EXPECT_CALL_GIVES(ecdiGetSlaveIndex(kNet, m_di + bit, &err), slave, 0);
            }
            uint32_t chan = m_ai;
            for (const Analog& run : kind.analogIn)
            {
                const double top = std::ldexp(1.0, static_cast<int>(run.bits) - 1);
                for (const size_t byte : run.bytes)
                {
                    const int32_t raw = FieldAt(inputs, byte, run.bits);
                    EXPECT_CALL_GIVES(ecaiGetChanVal_I(kNet, chan, &err), raw, 0);
                    EXPECT_NEAR(ecaiGetChanVal_F(kNet, chan, &err),
                                std::lerp(run.min, run.max, (raw + top) / (2 * top - 1)), 1e-9);
                    EXPECT_CALL_GIVES(ecaiGetSlaveID(kNet, chan++, &err), 0x1000 + slave, 0);
                }
            }
        }
        m_di += kind.inputs;
        for (const Analog& run : kind.analogIn)
            m_ai += run.bytes.size();
    }

    // Each channel alone must change its own bits and no other of any slave.
    void CheckOutputs(uint32_t slave, const Kind& kind)
    {
        const auto expectChange = [&](size_t byte, const sim::Bytes& value)
        {
            Cycles(2);
            m_outputs[slave].resize(segment[slave].Outputs().size());
            for (size_t i = 0; i < value.size(); ++i)
                m_outputs[slave].at(byte + i) |= value[i];
            for (const auto& [position, outputs] : m_outputs)
                EXPECT_EQ(segment[position].Outputs(), outputs) << "slave " << position;
        };
        for (uint32_t bit = 0; bit < kind.outputs; ++bit)
        {
            EXPECT_CALL_GIVES(ecdoGetSlaveID(kNet, m_do, &err), 0x1000 + slave, 0);
            EXPECT_CALL_GIVES(ecdoPutOne(kNet, m_do++, 1, &err), 1, 0);
            expectChange(bit / 8, {static_cast<uint8_t>(1 << bit % 8)});
        }
        for (const Analog& run : kind.analogOut)
        {
            for (const size_t byte : run.bytes)
            {
                // A quarter of the range is 16,383.75 counts above the lowest.
                EXPECT_CALL_GIVES(ecaoGetSlaveIndex(kNet, m_ao, &err), slave, 0);
                EXPECT_CALL_GIVES(ecaoSetChanVal_F(kNet, m_ao++, std::lerp(run.min, run.max, 0.25), &err), 1,
                                  0);
                expectChange(byte, sim::Le<int16_t>(-32768 + 16383));
            }
        }
    }

    uint32_t m_di = 0, m_do = 0, m_ai = 0, m_ao = 0;
    std::map<uint32_t, sim::Bytes> m_outputs;
    std::mt19937 m_random{1};
};

TEST_P(ModuleKinds, EveryChannelIsAtItsBitOfItsSlave)
{
    const std::vector<Kind> all = AllKinds();
    const auto half = all.begin() + 31;
    const std::vector<Kind> kinds =
        GetParam() == 0 ? std::vector(all.begin(), half) : std::vector(half, all.end());

    // A foreign slave before each module shifts its place and must take no channel number.
    std::vector<sim::Device> devices;
    for (const Kind& kind : kinds)
    {
        devices.push_back(sim::IoModule(3, 3));
        devices.push_back(
            sim::IoModule(BitsOf(kind.outputs, kind.analogOut), BitsOf(kind.inputs, kind.analogIn))
                .WithIdentity(sim::kMakerVendor, kind.lastProduct, kind.revision));
    }
    Start(devices);
    EXPECT_THAT(console.Take(), Not(HasSubstr("Not Configured")));
    for (uint32_t slave = 1; slave <= devices.size(); slave += 2)
        m_outputs[slave] = {0};

    for (uint32_t slave = 0; const Kind& kind : kinds)
    {
        SCOPED_TRACE(testing::Message() << "kind " << kind.lastProduct / 0x100);
        slave += 2;
        CheckInputs(slave, kind);
        CheckOutputs(slave, kind);
    }
    EXPECT_CALL_GIVES(ecdiGetNumChannels(kNet, &err), m_di, 0);
    EXPECT_CALL_GIVES(ecdoGetNumChannels(kNet, &err), m_do, 0);
    EXPECT_CALL_GIVES(ecaiGetNumChannels(kNet, &err), m_ai, 0);
    EXPECT_CALL_GIVES(ecaoGetNumChannels(kNet, &err), m_ao, 0);
}

INSTANTIATE_TEST_SUITE_P(TwoNetworks, ModuleKinds, testing::Values(0, 1));

using ChannelMaps = EngineTest;

TEST_F(ChannelMaps, SomeModulesGetNoChannels)
{
    std::vector devices(4, sim::MakerModule(38, 0, 8 * 96));            // 96 analog inputs
    devices.push_back(sim::MakerModule(2, 0, 8 * 33).WithName("Full")); // 8 more
    devices.push_back(sim::MakerModule(28, 16, 0).WithName("Short"));   // of 32 outputs
    devices.push_back(sim::IoModule(8, 8).WithIdentity(sim::kMakerVendor, 0x1A05).WithName("New"));
    devices.push_back(sim::IoModule(8, 200).WithIdentity(sim::kMakerVendor, 0x401, 4).WithName("Odd"));
    devices.push_back(sim::MakerModule(22, 0, 64));
    Start(devices);

    EXPECT_CALL_GIVES(ecdiGetNumChannels(kNet, &err), 0, 0);
    EXPECT_CALL_GIVES(ecdoGetNumChannels(kNet, &err), 0, 0);
    EXPECT_CALL_GIVES(ecaiGetNumChannels(kNet, &err), 100, 0);
    EXPECT_CALL_GIVES(ecaiGetSlaveIndex(kNet, 96, &err), 9, 0);
    const std::string text = console.Take();
    EXPECT_THAT(text, HasSubstr(" Full at position 5 gets no channels: a channel map is full\n"));
    EXPECT_THAT(text, HasSubstr(" Short at position 6 gets no channels: it has less process data"));
    EXPECT_THAT(text, HasSubstr(" New Channel Map Not Configured\n"));
    EXPECT_THAT(text, Not(HasSubstr("\n Odd ")));
    EXPECT_EQ(segment[8].Register<uint16_t>(sim::reg::kWatchdogTime), 0);
}

} // namespace
} // namespace ravo::test
