#include "stack/errors.h"

#include "platform/thread.h"
#include "stack/error_text.h"
#include "tests/stack/mailbox_fixture.h"
#include "tests/support/virtual_time.h"

namespace ravo::test
{
namespace
{

TEST(ErrorRing, KeepsTheNewest64AndClearsItsFlagOnlyWhenFoundEmpty)
{
    EcErrorRing ring;
    EXPECT_FALSE(ring.Flag());
    for (uint32_t code = 1; code <= 65; ++code)
        ring.Push({.code = code});

    EcError error;
    for (uint32_t code = 2; code <= 65; ++code)
    {
        ASSERT_TRUE(ring.Pop(error));
        EXPECT_EQ(error.code, code);
    }
    EXPECT_FALSE(ring.Pending());
    EXPECT_TRUE(ring.Flag());
    EXPECT_FALSE(ring.Pop(error));
    EXPECT_FALSE(ring.Flag());
}

TEST(ErrorRing, ThreadsLoseNoRecordAndKeepTheirOrder)
{
    ShuffleThreads(7);
    EcErrorRing ring;
    std::array<platform::Thread, 4> threads;
    for (uint16_t n = 0; n < threads.size(); ++n)
        threads[n].Start("push",
                         [&ring, n]
                         {
                             for (uint32_t code = 0; code < 16; ++code)
                                 ring.Push({.slave = n, .code = code});
                         });

    std::array<uint32_t, 4> next{};
    EXPECT_TRUE(Eventually(
        [&]
        {
            for (EcError error; ring.Pop(error);)
                EXPECT_EQ(error.code, next.at(error.slave)++);
            return next == std::array<uint32_t, 4>{16, 16, 16, 16};
        }));
    ShuffleThreads(0);
}

TEST(ErrorText, EachTypeHasItsLine)
{
    const struct
    {
        uint32_t type;
        uint32_t code;
        const char* line;
    } cases[] = {
        {0, 0x06020000,
         "SDO slave:3 index:1c12.0a error:06020000 The object does not exist in the object directory"},
        {0, 0x08000022,
         "SDO slave:3 index:1c12.0a error:08000022 Data cannot be transferred or stored to the application "
         "because of the present device state"},
        {1, 0x8130, "EMERGENCY slave:3 error:8130"},
        {2, 0xABC, "error:00000abc"},
        {3, 10, "PACKET slave:3 index:1c12.0a error:10"},
        {4, 0x0F000000, "SDO slave:3 index:1c12.0a error:0f000000 Unknown"},
        {8, 0x7004, "SoE slave:3 IDN:1c12 error:7004 Operation data cannot be changed (read only)"},
        {9, 8, "MBX slave:3 error:0008 The lenght of data is inconsistent"},
    };
    TakeErrors();
    for (const auto& c : cases)
    {
        ec_error_push({.time = {12, 345'000},
                       .slave = 3,
                       .index = 0x1C12,
                       .subindex = 10,
                       .type = EcErrorType{c.type},
                       .code = c.code});
        EXPECT_EQ(ec_error_to_string().View(), std::string("Time:      12.345 ") + c.line + "\n");
    }
    EXPECT_EQ(ec_error_to_string().View(), "");
    EXPECT_STREQ(ec_al_status_text(0x0036), "DC invalid sync0 cycle time");
    EXPECT_STREQ(ec_al_status_text(0x0003), "Unknown");
}

} // namespace
} // namespace ravo::test
