#include "platform/thread.h"
#include "stack/sii.h"
#include "tests/stack/network.h"

namespace ravo::test
{
namespace
{

using sim::kAlways;
using testing::ElementsAre;
using testing::Optional;

constexpr int32_t kTimeout = 20'000;
constexpr uint16_t kSpareWord = 0x30;

// Slave 1 reads 4 bytes at a time, slave 2 reads 8.
struct Eeprom : testing::Test, Network
{
    Eeprom()
        : Network({sim::IoModule(8, 4).WithName("First"),
                   sim::IoModule(16, 0).WithName("Second").With8ByteEeprom()})
    {
        EXPECT_TRUE(ToPreOp());
    }

    bool PdiHasIt(size_t slave) { return (segment[slave].Register<uint8_t>(0x0500) & 1) != 0; }

    // Gives slave 1 these words as its categories, with `filler` behind them.
    void SetCategories(const std::vector<uint16_t>& words, uint8_t filler = 0xFF)
    {
        sim::Bytes image(8192, filler);
        for (size_t n = 0; n < words.size(); ++n)
            StoreLe<uint16_t>(image, 0x80 + 2 * n, words[n]);
        segment[1].Eeprom().SetImage(image);
        ec_sii_byte(ctx, 2, 0); // drops what is cached of slave 1
    }
};

TEST_F(Eeprom, WritesAndReadsByEachAddressing)
{
    for (const uint16_t slave : {1, 2})
    {
        ASSERT_TRUE(PdiHasIt(slave));
        EXPECT_TRUE(ec_eeprom_write(ctx, slave, kSpareWord, 0x1111, kTimeout));
        EXPECT_FALSE(PdiHasIt(slave));
        EXPECT_TRUE(ec_eeprom_write_ap(ctx, 1 - slave, kSpareWord + 1, 0x2222, kTimeout));
        EXPECT_TRUE(ec_eeprom_write_fp(ctx, 0x1000 + slave, kSpareWord + 2, 0x3333, kTimeout));
        EXPECT_EQ(segment[slave].Eeprom().Word(kSpareWord + 2), 0x3333);
        segment[slave].Eeprom().SetWord(kSpareWord + 3, 0x4444);

        const uint64_t expected = slave == 1 ? 0x22221111 : 0x4444333322221111;
        EXPECT_THAT(ec_eeprom_read(ctx, slave, kSpareWord, kTimeout), Optional(expected));
        EXPECT_THAT(ec_eeprom_read_ap(ctx, 1 - slave, kSpareWord, kTimeout), Optional(expected));
        EXPECT_THAT(ec_eeprom_read_fp(ctx, 0x1000 + slave, kSpareWord, kTimeout), Optional(expected));
    }
}

TEST_F(Eeprom, TriesThreeTimesAfterANackAndTellsFailureFromZeros)
{
    sim::Eeprom& chip = segment[1].Eeprom();
    chip.SetWord(kSpareWord, 0);
    chip.SetWord(kSpareWord + 1, 0);
    chip.Nack(kSpareWord, 2);
    EXPECT_THAT(ec_eeprom_read(ctx, 1, kSpareWord, kTimeout), Optional(0U));
    chip.Nack(kSpareWord, 3);
    EXPECT_FALSE(ec_eeprom_read(ctx, 1, kSpareWord, kTimeout));
    chip.Nack(kSpareWord, 3);
    EXPECT_FALSE(ec_eeprom_write(ctx, 1, kSpareWord, 7, kTimeout));
    chip.Nack(kSpareWord, 2);
    EXPECT_TRUE(ec_eeprom_write(ctx, 1, kSpareWord, 7, kTimeout));

    chip.StayBusy();
    EXPECT_FALSE(ec_eeprom_read(ctx, 1, kSpareWord, kTimeout));
    EXPECT_FALSE(ec_eeprom_write(ctx, 1, kSpareWord, 8, kTimeout));
}

TEST_F(Eeprom, AWriteThatDidNotArriveIsNotReportedAsWritten)
{
    ASSERT_TRUE(ec_eeprom_write(ctx, 1, kSpareWord, 1, kTimeout));
    for (const sim::FrameFilter& lost :
         {sim::Is(sim::Command::Fpwr, 0x0508), sim::Is(sim::Command::Fpwr, 0x0502),
          sim::Is(sim::Command::Fprd, 0x0502)})
    {
        const size_t writes = segment[1].Eeprom().WriteCount();
        segment.Inject(sim::LoseRequest(), {.when = lost, .count = kAlways});
        EXPECT_FALSE(ec_eeprom_write(ctx, 1, kSpareWord + 1, 2, kTimeout));
        segment.ClearFaults();
        platform::SleepFor(10ms);
        EXPECT_EQ(segment[1].Eeprom().WriteCount(), writes);
    }
    EXPECT_FALSE(ec_eeprom_write_ap(ctx, 0xFFFE, kSpareWord, 2, kTimeout)) << "there is no third slave";
    EXPECT_FALSE(ec_eeprom_write(ctx, 3, kSpareWord, 2, kTimeout));
    EXPECT_FALSE(ec_eeprom_read(ctx, 500, kSpareWord, kTimeout));
}

TEST_F(Eeprom, DumpsTheCategoriesAndHandsTheEepromBack)
{
    SetCategories({1, 2, 3, 4, 5, 6});
    std::vector<uint8_t> buffer(20, 0xEE);
    EXPECT_THAT(ec_eeprom_dump(ctx, 1, Bytes(buffer).first(6)), Optional(6U));
    EXPECT_EQ(buffer[6], 0xEE);
    EXPECT_THAT(ec_eeprom_dump(ctx, 1, buffer), Optional(16U));
    EXPECT_THAT(buffer,
                ElementsAre(1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 255, 255, 255, 255, 0xEE, 0xEE, 0xEE, 0xEE));
    EXPECT_TRUE(PdiHasIt(1));

    segment[1].Eeprom().Nack(0x42);
    EXPECT_FALSE(ec_eeprom_dump(ctx, 1, buffer));
}

TEST_F(Eeprom, CachesWhatWasReadButNoFailure)
{
    sim::Eeprom& chip = segment[2].Eeprom();
    ec_sii_byte(ctx, 1, 0);
    const size_t reads = chip.ReadCount();
    for (uint16_t address = 0x10; address < 0x18; ++address)
        EXPECT_EQ(ec_sii_byte(ctx, 2, address), chip.Image()[address]);
    EXPECT_EQ(chip.ReadCount(), reads + 1);

    chip.SetWord(kSpareWord, 0x55);
    chip.Nack(kSpareWord, 3);
    EXPECT_EQ(ec_sii_byte(ctx, 2, 2 * kSpareWord), 0);
    EXPECT_EQ(ec_sii_byte(ctx, 2, 2 * kSpareWord), 0x55);

    chip.SetWord(2047, 0x6600);
    EXPECT_EQ(ec_sii_byte(ctx, 2, 4095), 0x66);
    EXPECT_EQ(ec_sii_byte(ctx, 2, 4096), 0xFF);
}

TEST_F(Eeprom, ReadsEachKindOfCategory)
{
    SetCategories({10,     4,      0x0202, 0x6261, 0x6303, 0x6564,                       // "ab", "cde"
                   40,     1,      0x0201,                                               // two FMMUs
                   41,     8,      0x1000, 2,      0x0044, 1,      0x1100, 3, 0x0020, 0, // two sync managers
                   50,     20,     0x1A00, 0x0302, 0,      0,      0x6000, 1, 0x0400, 0,
                   0x6000, 2,      0x1000, 0,                                   // 4 + 16 bits on SM3
                   0x1A01, 0xFF01, 0,      0,      0x6001, 1,      0x0800, 0}); // not assigned
    EXPECT_EQ(ec_sii_find_category(ctx, 1, 40), 0x8E);
    EXPECT_EQ(ec_sii_find_category(ctx, 1, 30), 0);

    for (const auto& [n, expected] : {std::pair{0, ""}, {1, "ab"}, {2, "cd"}, {3, ""}})
    {
        std::array<char, 3> text{'x', 'x', 'x'};
        EXPECT_TRUE(ec_sii_string(ctx, text, 1, n));
        EXPECT_STREQ(text.data(), expected);
    }

    EcSiiFmmu fmmu{};
    EXPECT_EQ(ec_sii_fmmu(ctx, 1, fmmu), 2);
    EXPECT_THAT(fmmu.function, ElementsAre(1, 2, 0, 0));

    EcSiiSm sm{};
    EXPECT_EQ(ec_sii_sm(ctx, 1, sm), 2);
    EXPECT_THAT((std::array<int, 4>{sm.physical_start, sm.length, sm.control, sm.activate}),
                ElementsAre(0x1000, 2, 0x44, 1));
    EXPECT_TRUE(ec_sii_sm_next(ctx, 1, sm, 1));
    EXPECT_EQ(sm.physical_start, 0x1100);
    EXPECT_FALSE(ec_sii_sm_next(ctx, 1, sm, 2));

    EcSiiPdo pdo{};
    EXPECT_EQ(ec_sii_pdo(ctx, 1, pdo, false), 20U);
    EXPECT_EQ(pdo.count, 2);
    EXPECT_EQ(pdo.index[2], 0x1A01);
    EXPECT_THAT(pdo.sm_bits, ElementsAre(0, 0, 0, 20, 0, 0, 0, 0));
    EXPECT_EQ(ec_sii_pdo(ctx, 1, pdo, true), 0U);
    EXPECT_TRUE(PdiHasIt(1));

    // The second entry cannot be read: 4 bits would be a wrong size.
    ec_sii_byte(ctx, 2, 0);
    segment[1].Eeprom().Nack(0x40 + 31);
    EXPECT_EQ(ec_sii_pdo(ctx, 1, pdo, false), 0U);
}

TEST_F(Eeprom, WalksEndOnAnyContent)
{
    for (const uint16_t length : {0, 0x7FFE, 0xFFFE, 0xFFFF}) // two of them lead back to the start in 16 bits
    {
        SetCategories({1, length}, 0);
        EXPECT_EQ(ec_sii_find_category(ctx, 1, 10), 0) << length;
    }
    EcSiiPdo pdo{};
    SetCategories({50, 0xFFFF}, 0);
    EXPECT_EQ(ec_sii_pdo(ctx, 1, pdo, false), 0U);
    EXPECT_EQ(pdo.count, 63);

    segment[2].Unplug();
    EXPECT_LT(Timed([&] { EXPECT_EQ(ec_sii_find_category(ctx, 2, 10), 0); }), 100ms);
}

TEST_F(Eeprom, ThreadsDoNotDisturbEachOther)
{
    ShuffleThreads(1);
    {
        std::array<platform::Thread, 6> threads;
        for (size_t n = 0; n < threads.size(); ++n)
        {
            const uint16_t slave = 1 + n % 2;
            const auto read = [this, slave]
            {
                for (int round = 0; round < 5; ++round)
                {
                    EcName name{};
                    ec_sii_string(ctx, name, slave, 1);
                    EXPECT_STREQ(name.data(), slave == 1 ? "First" : "Second");
                    EXPECT_EQ(uint32_t(ec_eeprom_read(ctx, slave, 8, kTimeout).value_or(0)),
                              sim::kOtherVendor);
                    EXPECT_EQ(uint32_t(ec_eeprom_read_ap(ctx, 1 - slave, 12, kTimeout).value_or(0)), 1U);
                }
            };
            threads[n].Start("reader", read);
        }
    }
    ShuffleThreads(0);
}

} // namespace
} // namespace ravo::test
