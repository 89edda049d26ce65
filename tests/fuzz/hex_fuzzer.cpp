// The Intel HEX reader on any text. What it takes must survive being written and read again.
#include "slave/image_file.h"
#include "slave/intel_hex.h"
#include "tests/fuzz/require.h"

using namespace ravo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr size_t kLargestRewritten = 1024; // more would only be slower

    const auto parsed = ParseIntelHex(TextOf({data, size}));
    const auto* image = std::get_if<EepromImage>(&parsed);
    if (image == nullptr)
        return 0;

    const ConstBytes contents = Slice(image->Contents(), 0, kLargestRewritten);
    const auto again = ParseIntelHex(FormatIntelHex(contents));
    const auto* copy = std::get_if<EepromImage>(&again);
    test::Require(copy != nullptr && std::ranges::equal(copy->Contents(), contents), "an image reads back");
    return 0;
}
