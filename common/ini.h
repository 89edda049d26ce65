// Typed access to one INI file. The object keeps only the path: every operation goes to the file.
//
//     const CIni ini(path);
//     const std::string port = ini.ReadString("NETWORK", "Port", "eth0");
//
// Names match without regard to case. A missing file or key, and a null section or key, read as the fallback;
// a write with a null section or key fails.
//
// A "list" is a run of zero-terminated entries that ends with an empty one. An entry that does not fit the
// caller's buffer is left out whole. An operation that fills a list returns the bytes of its entries with
// their zeros; given no buffer, it returns what all entries would take.
#pragma once

#include "common/bytes.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ravo
{

struct IniPoint
{
    int32_t x, y;
    bool operator==(const IniPoint&) const = default;
};

struct IniRect
{
    int32_t left, top, right, bottom;
    bool operator==(const IniRect&) const = default;
};

class CIni
{
public:
    using Strings = std::vector<std::string>;

    CIni() = default;
    explicit CIni(const char* path) { SetPathName(path); }
    virtual ~CIni() = default;
    CIni(const CIni&) = delete;
    CIni& operator=(const CIni&) = delete;

    // Null empties the path.
    void SetPathName(const char* path);
    const std::string& GetPathName() const noexcept { return m_path; }
    // With a buffer, here and in ReadString: the length of the zero-terminated text that fitted. With none,
    // the whole length.
    size_t GetPathName(std::span<char> buffer) const noexcept;

    // ---- Texts, of any length. A null text is an empty one.
    std::string ReadStringAlloc(const char* section, const char* key, const char* fallback) const;
    std::string ReadString(const char* section, const char* key, const char* fallback = nullptr) const;
    size_t ReadString(const char* section, const char* key, std::span<char> buffer,
                      const char* fallback) const;
    bool WriteString(const char* section, const char* key, const char* value) const;
    bool AppendString(const char* section, const char* key, const char* text) const;

    // ---- Delimited values. A null delimiter is ","; an empty one makes the whole value one entry, whose
    // zero is then not counted. Empty pieces are dropped.
    size_t ReadList(const char* section, const char* key, std::span<char> list, const char* delimiter,
                    bool trim) const;
    Strings ReadList(const char* section, const char* key, const char* delimiter = nullptr,
                     bool trim = true) const;
    // The first `count` entries, or all for a negative count. An empty delimiter is "," here.
    bool WriteList(const char* section, const char* key, const Strings& entries, int count = -1,
                   const char* delimiter = nullptr) const;

    // ---- Numbers. An empty value reads as the fallback. A base other than 2, 8 and 16 is 10.
    int32_t ReadInt(const char* section, const char* key, int32_t fallback, int base = 10) const;
    uint32_t ReadUInt(const char* section, const char* key, uint32_t fallback, int base = 10) const;
    double ReadDouble(const char* section, const char* key, double fallback) const;
    bool WriteInt(const char* section, const char* key, int32_t value, int base = 10) const;
    bool WriteUInt(const char* section, const char* key, uint32_t value, int base = 10) const;
    // With six decimals, unless `precision` is above 0.
    bool WriteDouble(const char* section, const char* key, double value, int precision = 0) const;
    bool AddToInt(const char* section, const char* key, int32_t amount, int base = 10) const;
    bool AddToUInt(const char* section, const char* key, uint32_t amount, int base = 10) const;
    bool AddToDouble(const char* section, const char* key, double amount, int precision = 0) const;

    // True for "true", "yes" and a number other than 0.
    bool ReadBool(const char* section, const char* key, bool fallback) const;
    bool WriteBool(const char* section, const char* key, bool value) const;
    bool ToggleBool(const char* section, const char* key) const;

    char ReadChar(const char* section, const char* key, char fallback) const;
    bool WriteChar(const char* section, const char* key, char value) const;

    // ---- Bytes as pairs of hexadecimal digits. Reading returns how many were stored or, given no buffer,
    // how many there are from `offset` on; 0 for a value with any other character.
    size_t ReadHexBlock(const char* section, const char* key, Bytes buffer, size_t offset = 0) const;
    bool WriteHexBlock(const char* section, const char* key, ConstBytes block) const;
    bool AppendHexBlock(const char* section, const char* key, ConstBytes block) const;

    IniPoint ReadPoint(const char* section, const char* key, IniPoint fallback) const;
    IniRect ReadRect(const char* section, const char* key, IniRect fallback) const;
    bool WritePoint(const char* section, const char* key, IniPoint point) const;
    bool WriteRect(const char* section, const char* key, IniRect rect) const;

    // ---- Sections and keys
    Strings ReadSectionLines(const char* section) const;
    size_t ReadSectionLines(const char* section, std::span<char> list) const;
    Strings ReadKeyNames(const char* section) const;
    size_t ReadKeyNames(const char* section, std::span<char> list) const;
    Strings ReadSectionNames() const;
    size_t ReadSectionNames(std::span<char> list) const;

    bool SectionExists(const char* section) const;
    bool KeyExists(const char* section, const char* key) const;
    bool DeleteSection(const char* section) const;
    bool DeleteKey(const char* section, const char* key) const;

    // False when the source is missing or is the target itself.
    bool CopySection(const char* from, const char* to, bool failIfExists) const;
    bool MoveSection(const char* from, const char* to, bool failIfExists) const;
    bool CopyKey(const char* fromSection, const char* fromKey, const char* toSection, const char* toKey,
                 bool failIfExists) const;
    bool MoveKey(const char* fromSection, const char* fromKey, const char* toSection, const char* toKey,
                 bool failIfExists) const;

    // ---- Lists and texts, without the file
    static size_t SplitToList(std::string_view text, std::span<char> list, const char* delimiter, bool trim);
    // Stops, with false, at the first entry for which `visit` answers false.
    static bool ForEachListItem(std::span<const char> list,
                                const std::function<bool(std::string_view)>& visit);
    // Takes blanks, tabs and line ends off both ends. True when there were any.
    static bool TrimWhitespace(std::string_view& text) noexcept;

private:
    std::string m_path;
};

} // namespace ravo
