#include "io/module_table.h"

namespace ravo
{
namespace
{

constexpr AnalogRun::Range kVoltage{-10, 10};
constexpr AnalogRun::Range kCurrent{4, 20};
constexpr AnalogRun::Range kPercent{-100, 100};

constexpr DigitalRuns Bits(uint8_t count)
{
    return {{{count}}};
}

constexpr AnalogRuns Words(uint8_t count, uint8_t offset, uint8_t stride, AnalogRun::Range range)
{
    return {{{count, 16, offset, stride, range}}};
}

constexpr AnalogRuns Longs(uint8_t count, uint8_t offset, uint8_t stride, AnalogRun::Range range)
{
    return {{{count, 32, offset, stride, range}}};
}

constexpr const char* kCombinationMessage =
    "8Ch. DI / 4 Ch. DO / 4 Ch. AI / 1 Ch. RS 485 Channel Map Configured";

// The layout of this kind depends on the revision.
constexpr int kRevisedKind = 4;
constexpr ModuleLayout kKind4a{Bits(4), Bits(8), Words(4, 3, 4, kCurrent), {}, kCombinationMessage};
constexpr ModuleLayout kKind4b{Bits(4), Bits(10), Words(4, 4, 4, kCurrent), {}, kCombinationMessage};

// By kind. Analog channels read (count, offset, stride, range).
// clang-format off
constexpr std::array<ModuleLayout, kModuleKinds + 1> kLayouts{{
    /* none */ {.message = "Channel Map Not Configured"},
    /*  1 */ {.digitalOut = Bits(4), .digitalIn = Bits(24), .analogIn = Words(12, 5, 4, kCurrent),
              .message = "24Ch. DI / 4 Ch. DO / 12 Ch. AI Channel Map Configured"},
    /*  2 */ {.digitalIn = Bits(8), .analogIn = Words(8, 3, 4, kCurrent),
              .message = "8Ch. Digital Input/ 8Ch. Analog Input Channel Map Configured"},
    /*  3 */ {.message = "5Ch.(RS 232/422/485) Map Configured"},
    /*  4 */ {.message = nullptr}, // of a revision that is neither 4a nor 4b
    /*  5 */ {.digitalOut = Bits(32), .digitalIn = Bits(32), .message = "32Ch. DI / 32 Ch. DO Map Configured"},
    /*  6 */ {.digitalOut = {{{32, 0}, {32, 4}}}, .digitalIn = {{{32, 0}, {32, 4}, {8, 8}}},
              .message = "72Ch. DI / 64Ch. DO Map Configured"},
    /*  7 */ {.analogIn = Words(8, 2, 4, kCurrent), .analogOut = Words(12, 0, 2, kVoltage),
              .message = "8Ch. AI / 12Ch. AO Map Configured"},
    /*  8 */ {.analogOut = Words(20, 0, 2, kVoltage), .message = "20Ch.AO Map Configured"},
    /*  9 */ {.message = "6Ch.(RS 232/422/485) Map Configured"},
    /* 10 */ {.digitalOut = Bits(1), .digitalIn = Bits(16), .message = "16Ch. DI / 1 Ch. DO Map Configured"},
    /* 11 */ {.digitalOut = Bits(5), .digitalIn = Bits(5),
              .analogIn = {{Words(5, 3, 4, kCurrent)[0], Longs(2, 23, 6, kPercent)[0]}},
              .message = kCombinationMessage},
    /* 12 */ {},
    /* 13 */ {.digitalIn = Bits(16)},
    /* 14 */ {.digitalOut = Bits(16)},
    /* 15 */ {.digitalOut = Bits(4)},
    /* 16 */ {.analogOut = Words(4, 0, 2, kVoltage)},
    /* 17 */ {.analogOut = Words(4, 0, 2, kVoltage)},
    /* 18 */ {.analogOut = Words(2, 0, 2, kCurrent)},
    /* 19 */ {.analogOut = Words(4, 0, 2, kCurrent)},
    /* 20 */ {.analogIn = Words(8, 0, 2, kVoltage)},
    /* 21 */ {.analogIn = Words(8, 0, 2, kCurrent)},
    /* 22 */ {.analogIn = Words(4, 0, 2, kVoltage)},
    /* 23 */ {.analogIn = Words(4, 0, 2, kCurrent)},
    /* 24 */ {.analogIn = Longs(4, 0, 4, kPercent)},
    /* 25 */ {.digitalOut = Bits(4), .digitalIn = Bits(4)},
    /* 26 */ {.digitalOut = Bits(8), .digitalIn = Bits(8)},
    /* 27 */ {.digitalIn = Bits(32)},
    /* 28 */ {.digitalOut = Bits(32)},
    /* 29 */ {.analogIn = Longs(4, 0, 4, kVoltage)},
    /* 30 */ {.analogIn = Words(8, 2, 4, kVoltage)},
    /* 31 */ {.analogIn = Words(16, 2, 4, kVoltage)},
    /* 32 */ {.analogIn = Words(4, 2, 4, kVoltage), .analogOut = Words(2, 0, 2, kVoltage)},
    /* 33 */ {.digitalOut = Bits(24)},
    /* 34 */ {.digitalIn = Bits(24)},
    /* 35 */ {.analogIn = Words(8, 2, 4, kCurrent)},
    /* 36 */ {.analogIn = Longs(4, 2, 6, kVoltage)},
    /* 37 */ {.digitalOut = Bits(28), .digitalIn = Bits(72)},
    /* 38 */ {.analogIn = Words(24, 2, 4, kCurrent)},
    /* 39 */ {.digitalOut = Bits(8), .digitalIn = Bits(16)},
    /* 40 */ {.analogIn = Words(14, 2, 4, kCurrent)},
    /* 41 */ {.analogOut = Words(8, 0, 2, kCurrent)},
}};
// clang-format on

} // namespace

const ModuleLayout& FindModuleLayout(const MakerValues& maker, uint32_t productCode,
                                     uint32_t revision) noexcept
{
    const int kind = maker.KindOf(productCode);
    if (kind == kRevisedKind && maker.kind4aRevisions.Contains(revision))
        return kKind4a;
    if (kind == kRevisedKind && maker.kind4bRevisions.Contains(revision))
        return kKind4b;
    return kLayouts[kind];
}

} // namespace ravo
