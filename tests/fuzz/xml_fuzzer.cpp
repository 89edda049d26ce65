// The reader of device descriptions on any text.
#include "slave/device_info.h"
#include "slave/image_file.h"
#include "tests/fuzz/require.h"

#include <algorithm>
#include <string>

using namespace ravo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto counts = [](int16_t count, const std::vector<DevPdoInfo>& pdos)
    { return pdos.size() == static_cast<size_t>(std::max<int16_t>(count, 0)); };

    const std::string_view text = TextOf({data, size});
    if (const auto record = ParseDevInfoXml(text, 7, 0x101))
    {
        test::Require(counts(record->numRxPdo, record->rxPdo) && counts(record->numTxPdo, record->txPdo),
                      "a record holds the PDOs that it counts");
    }

    // A short text behind a star is also read many times over: markup that opens an element unseen by the
    // check of the nesting then overflows the stack.
    constexpr size_t kLongestRepeated = 24;
    constexpr int kRepeats = 30'000;
    if (size <= kLongestRepeated && text.starts_with('*'))
    {
        std::string repeated;
        for (int i = 0; i < kRepeats; ++i)
            repeated += text.substr(1);
        ParseDevInfoXml(repeated, 7, 0x101);
    }
    return 0;
}
