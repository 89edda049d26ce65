/*
 * Walks the text from one "<" to the next, takes the length of the markup there, and keeps a
 * running depth that opening tags raise and closing tags lower. Markup whose end cannot be told
 * for certain gives kNone, which makes the whole check fail. Tag names are not compared.
 */
#include "slave/xml_nesting.h"

#include <array>

namespace ravo
{
namespace
{

constexpr size_t kNone = std::string_view::npos;
constexpr std::string_view kBlanks = " \t\r\n";

// Markup that may hold anything up to its end mark.
struct Opaque
{
    std::string_view open;
    std::string_view close;
};
constexpr std::array<Opaque, 3> kOpaque{{{"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}}};

// These take a text that begins with "<", and give the length of that markup, or kNone.

size_t OpaqueLength(std::string_view xml, const Opaque& kind)
{
    // The search starts behind the opening mark, so "<!-->" does not count as a closed comment.
    const size_t close = xml.find(kind.close, kind.open.size());
    return close == kNone ? kNone : close + kind.close.size();
}

size_t DoctypeLength(std::string_view xml)
{
    const size_t end = xml.find_first_of("<[>", 1);
    return end != kNone && xml[end] == '>' ? end + 1 : kNone;
}

size_t TagLength(std::string_view xml)
{
    // Cutting at the next "<" leaves a tag with no ">" before it without an end.
    xml = xml.substr(0, xml.find('<', 1));
    const size_t nameEnd = xml.find_first_of(kBlanks);
    size_t at = 0;
    while ((at = xml.find_first_of(">\"'", at + 1)) != kNone)
    {
        if (xml[at] == '>')
            return at + 1;
        // A quote must follow "=" behind the tag name. In <a b = "x>y"> the jump to the closing
        // quote skips the inner ">", and the length is 13.
        const size_t before = xml.find_last_not_of(kBlanks, at - 1);
        if (before < nameEnd || xml[before] != '=')
            break;
        at = xml.find(xml[at], at + 1);
        if (at == kNone)
            break;
    }
    return kNone;
}

size_t MarkupLength(std::string_view xml)
{
    for (const Opaque& kind : kOpaque)
    {
        if (xml.starts_with(kind.open))
            return OpaqueLength(xml, kind);
    }
    return xml.starts_with("<!") ? DoctypeLength(xml) : TagLength(xml);
}

int DepthChange(std::string_view markup)
{
    if (markup.starts_with("</"))
        return -1;
    return markup.starts_with("<!") || markup.starts_with("<?") || markup.ends_with("/>") ? 0 : 1;
}

} // namespace

bool NestsWithin(std::string_view xml, int maxDepth) noexcept
{
    int depth = 0;
    for (size_t start = xml.find('<'); start != kNone; start = xml.find('<'))
    {
        xml.remove_prefix(start);
        const size_t length = MarkupLength(xml);
        if (length == kNone)
            return false;
        depth += DepthChange(xml.substr(0, length));
        if (depth < 0 || depth > maxDepth)
            return false;
        xml.remove_prefix(length);
    }
    return true;
}

} // namespace ravo
