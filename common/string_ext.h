// A string with a few more operations for taking lines apart. Positions count from 0, and one that lies
// outside the text finds and changes nothing.
#pragma once

#include <string>

namespace ravo
{

class CStringExt : public std::string
{
public:
    enum class Search
    {
        Forward,
        Backward
    };

    static constexpr int kAll = -1;

    using std::string::string;

    void AssignString(const std::string& text) { assign(text); }
    // Null is an empty text.
    void AssignText(const char* text) { assign(text != nullptr ? text : ""); }

    void DeleteChars(int index, int count);
    // Removes every blank from `from` on and returns how many there were.
    int RemoveSpaces(int from = 0);
    void TrimBoth();

    // `count` characters that begin with, or end with, the one at `index`; fewer where the text ends first.
    std::string SubstrFrom(int index, int count = kAll) const;
    std::string SubstrTo(int index, int count = kAll) const;

    // -1 when the character is absent. The character at `from` is looked at first.
    int FindChar(char wanted, int from = 0, Search direction = Search::Forward) const noexcept;
    int CountChar(char wanted, int from = 0) const noexcept;

    // Splits at the first occurrence or, backward, at the last, and returns its position. When there is none
    // the result is -1 and the two parts are left alone.
    int SplitAtChar(char separator, std::string& before, std::string& after,
                    Search direction = Search::Forward) const;

    // Decimal digits with at most one dot.
    bool IsNumberText() const noexcept;
    // Cuts a number text behind that many decimals, without rounding; for 0 the dot goes too.
    void TruncateDecimals(int decimals);

private:
    bool Holds(int index) const noexcept { return index >= 0 && static_cast<size_t>(index) < size(); }
};

} // namespace ravo
