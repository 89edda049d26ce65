/*
 * Answers requests of the SDO information service from the dictionary. Inform reads the opcode and
 * the subject, has one of the helpers build the list or description, and passes the bytes through
 * Fragments, which puts a header on every piece. Errors take the same way, with the abort code as
 * their data.
 */
#include "tests/sim/sdo_information.h"

#include "tests/sim/sdo_codes.h"

namespace sim
{
namespace
{

// The opcode of an answer is that of its request plus one.
constexpr uint8_t kGetList = 1;
constexpr uint8_t kGetObject = 3;
constexpr uint8_t kGetEntry = 5;
constexpr uint8_t kError = 7;
constexpr uint8_t kIncomplete = 0x80;
constexpr size_t kHeaderSize = 4;

constexpr uint16_t kAllObjects = 1;
constexpr uint8_t kVariable = 7;
constexpr uint8_t kRecord = 9;
constexpr uint8_t kPlainValueInfo = 0x07; // no unit, default or limits follow
constexpr uint16_t kReadableInAllStates = 0x07;
constexpr uint16_t kWritableInAllStates = 0x38;

std::vector<Bytes> Fragments(uint8_t opcode, View data, size_t size)
{
    std::vector<Bytes> fragments;
    for (size_t at = 0; at < data.size(); at += size)
    {
        // Counts the fragments still to come. For 10 bytes in pieces of 4 it gives 2, 1 and 0, and
        // the last goes out without the incomplete mark. Empty data would give no fragment at all,
        // and a size of 0 would divide by zero.
        const size_t left = (data.size() - at - 1) / size;
        fragments.push_back(Join({Le<uint16_t>(opcode | (left > 0 ? kIncomplete : 0)), Le<uint16_t>(left),
                                  Copy(Part(data, at, size))}));
    }
    return fragments;
}

Bytes List(const Dictionary& dictionary)
{
    // The answer repeats the list type ahead of the indexes.
    Bytes data = Le<uint16_t>(kAllObjects);
    for (const uint16_t index : dictionary.Indexes())
        Append(data, Le<uint16_t>(index));
    return data;
}

Bytes DescribeObject(const Object& head, uint8_t highestSubindex)
{
    // An object with subindexes is described as a record and gets type 0; its entries have types
    // of their own.
    const uint16_t type = highestSubindex > 0 ? 0 : DataTypeOf(head.dataType, head.value.size() * 8);
    return Join({Le<uint16_t>(head.index),
                 Le<uint16_t>(type),
                 {highestSubindex, highestSubindex > 0 ? kRecord : kVariable},
                 Text(head.name)});
}

Bytes DescribeEntry(const Object& entry, uint8_t valueInfo)
{
    const size_t bits = entry.value.size() * 8;
    return Join({Le<uint16_t>(entry.index),
                 {entry.subindex},
                 Le<uint8_t>(valueInfo & kPlainValueInfo),
                 Le<uint16_t>(DataTypeOf(entry.dataType, bits)),
                 Le<uint16_t>(bits),
                 Le<uint16_t>(kReadableInAllStates | (entry.writable ? kWritableInAllStates : 0)),
                 Text(entry.name)});
}

} // namespace

std::vector<Bytes> Inform(Dictionary& dictionary, View request, size_t room)
{
    // At least 4 bytes of data, so an abort code is never split.
    const size_t size = std::max(room, kHeaderSize + 4) - kHeaderSize;
    const auto fail = [&](uint32_t code) { return Fragments(kError, Le<uint32_t>(code), size); };
    const auto opcode = Get<uint8_t>(request);
    const auto subject = Get<uint16_t>(request, kHeaderSize);

    // An even size keeps each index whole: 7 becomes 6.
    if (opcode == kGetList && subject == kAllObjects)
        return Fragments(opcode + 1, List(dictionary), size / 2 * 2);
    if (opcode != kGetObject && opcode != kGetEntry)
        return fail(sdo::kUnknownCommand);

    const Object* head = dictionary.Find(subject, 0);
    const Object* entry = dictionary.Find(subject, Get<uint8_t>(request, kHeaderSize + 2));
    // The object is checked before the entry, and head must exist before DescribeObject reads it.
    if (head == nullptr)
        return fail(sdo::kNoSuchObject);
    if (opcode == kGetEntry && entry == nullptr)
        return fail(sdo::kNoSuchSubindex);

    // A name that does not fit is cut.
    const Bytes description = opcode == kGetObject
                                  ? DescribeObject(*head, dictionary.HighestSubindex(subject))
                                  : DescribeEntry(*entry, Get<uint8_t>(request, kHeaderSize + 3));
    // Cut to one fragment, so none is left to follow.
    return Fragments(opcode + 1, Part(description, 0, size), size);
}

} // namespace sim
