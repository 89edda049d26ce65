#include "state/maker.h"

#include "common/ini.h"
#include "platform/immortal.h"
#include "platform/sync.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <numeric>
#include <string>

namespace ravo
{
namespace
{

constexpr const char* kSection = "MAKER";

// How many product codes select each kind, from kind 1.
constexpr std::array<uint8_t, kModuleKinds> kDefaultCodeCounts{
    1, 2, 1, 2, 1, 1, 1, 1, 1, 1, 1, 2, 7, 7, 2, 1, 2, 1, 3, 1, 1,
    1, 1, 2, 1, 4, 5, 5, 1, 1, 1, 1, 1, 1, 1, 2, 1, 1, 1, 1, 1,
};

MakerValues DefaultValues() noexcept
{
    MakerValues values;
    for (uint32_t kind = 1; kind <= kModuleKinds; ++kind)
    {
        Codes& codes = values.productCodes[kind];
        codes.count = kDefaultCodeCounts[kind - 1];
        std::iota(codes.room.data(), codes.room.data() + codes.count, 0x100 * kind + 1);
    }
    values.devInfoProduct = values.productCodes[1].room[0];
    return values;
}

// Decimal, or hexadecimal after "0x".
std::optional<uint32_t> ParseNumber(std::string_view text)
{
    CIni::TrimWhitespace(text);
    const bool isHex = text.starts_with("0x") || text.starts_with("0X");
    text.remove_prefix(isHex ? 2 : 0);

    uint32_t number = 0;
    const char* const last = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data(), last, number, isHex ? 16 : 10);
    return error == std::errc{} && end == last ? std::optional(number) : std::nullopt;
}

std::optional<Codes> ParseNumbers(std::string_view text)
{
    Codes numbers;
    for (;;)
    {
        const size_t comma = text.find(',');
        const std::optional<uint32_t> number = ParseNumber(text.substr(0, comma));
        if (!number || numbers.count == numbers.room.size())
            return std::nullopt;
        numbers.room[numbers.count++] = *number;
        if (comma == std::string_view::npos)
            return numbers;
        text.remove_prefix(comma + 1);
    }
}

// Only the key is named: its value may be the password.
void ReportKey(const std::string& key, const char* fault)
{
    std::printf("[%s] %s %s, the default is used.\n", kSection, key.c_str(), fault);
}

template <class Field, class Parse>
void Override(const CIni& ini, const std::string& key, Field& field, Parse parse)
{
    const std::string line = ini.ReadString(kSection, key.c_str());
    std::string_view text = std::string_view(line).substr(0, line.find(';'));
    CIni::TrimWhitespace(text);
    if (text.empty())
        return;

    if (const auto value = parse(text))
        field = *value;
    else
        ReportKey(key, "cannot be read");
}

std::string KindKey(int kind)
{
    return "Kind" + std::to_string(kind);
}

bool SharesACode(const MakerValues& values, int kind)
{
    const Codes& own = values.productCodes[kind];
    for (const Codes& other : values.productCodes)
    {
        const auto isOthers = [&other](uint32_t code) { return other.Contains(code); };
        if (&other != &own && std::any_of(own.All().begin(), own.All().end(), isOthers))
            return true;
    }
    return false;
}

// A default that comes back can collide with another override, so this goes on until none does.
void DropAmbiguousKinds(MakerValues& values, const MakerValues& defaults)
{
    for (bool dropped = true; dropped;)
    {
        dropped = false;
        const MakerValues before = values;
        for (int kind = 1; kind <= kModuleKinds; ++kind)
        {
            if (before.productCodes[kind] == defaults.productCodes[kind] || !SharesACode(before, kind))
                continue;
            ReportKey(KindKey(kind), "has a product code of another kind");
            values.productCodes[kind] = defaults.productCodes[kind];
            dropped = true;
        }
    }
}

struct InForce
{
    platform::Mutex lock;
    MakerValues values = DefaultValues();
};
Immortal<InForce> g_inForce;

} // namespace

int MakerValues::KindOf(uint32_t productCode) const noexcept
{
    for (int kind = 1; kind <= kModuleKinds; ++kind)
    {
        if (productCodes[kind].Contains(productCode))
            return kind;
    }
    return 0;
}

MakerValues Maker() noexcept
{
    const std::scoped_lock lock(g_inForce->lock);
    return g_inForce->values;
}

MakerValues ReadMakerValues(const char* iniPath)
{
    const CIni ini(iniPath);
    const MakerValues defaults = DefaultValues();
    MakerValues values = defaults;

    Override(ini, "VendorId", values.vendorId, ParseNumber);
    for (int kind = 1; kind <= kModuleKinds; ++kind)
        Override(ini, KindKey(kind), values.productCodes[kind], ParseNumbers);
    DropAmbiguousKinds(values, defaults);
    Override(ini, "Kind4aRevisions", values.kind4aRevisions, ParseNumbers);
    Override(ini, "Kind4bRevisions", values.kind4bRevisions, ParseNumbers);
    Override(ini, "AiRangeModeProduct", values.aiRangeModeProduct, ParseNumber);
    values.devInfoProduct = values.productCodes[1].room[0];
    Override(ini, "DevInfoProduct", values.devInfoProduct, ParseNumber);
    Override(ini, "TargetReachedVendorId", values.targetReachedVendorId, ParseNumber);
    Override(ini, "FirmwarePassword", values.firmwarePassword, ParseNumber);
    return values;
}

void SetMakerValues(const MakerValues& values) noexcept
{
    const std::scoped_lock lock(g_inForce->lock);
    g_inForce->values = values;
}

} // namespace ravo
