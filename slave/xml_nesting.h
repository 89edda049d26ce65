// The XML reader descends by recursion, so a file of nothing but opening tags would overflow the stack. This
// check comes first.
#pragma once

#include <string_view>

namespace ravo
{

// Whether the text has its elements nested no deeper than `maxDepth`. It is false also for markup that the
// reader might divide differently: quotes outside attribute values, "<" inside a tag, and "[" in a DOCTYPE.
bool NestsWithin(std::string_view xml, int maxDepth) noexcept;

} // namespace ravo
