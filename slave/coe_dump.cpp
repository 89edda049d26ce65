#include "slave/coe_dump.h"

#include "stack/coe_sdo.h"
#include "stack/coe_sdo_info.h"
#include "stack/errors.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <new>

namespace ravo
{
namespace
{

enum class Form
{
    Boolean,
    Signed,
    Unsigned,
    Real,
    Text,
    Octets,
    Bits
};

struct DataType
{
    uint16_t code;
    const char* name;
    Form form;
    size_t bytes = 0; // of a number
};

constexpr DataType kDataTypes[] = {
    {0x0001, "BOOLEAN", Form::Boolean},
    {0x0002, "INTEGER8", Form::Signed, 1},
    {0x0003, "INTEGER16", Form::Signed, 2},
    {0x0004, "INTEGER32", Form::Signed, 4},
    {0x0005, "UNSIGNED8", Form::Unsigned, 1},
    {0x0006, "UNSIGNED16", Form::Unsigned, 2},
    {0x0007, "UNSIGNED32", Form::Unsigned, 4},
    {0x0008, "REAL32", Form::Real, 4},
    {0x0009, "VISIBLE_STRING", Form::Text},
    {0x000A, "OCTET_STRING", Form::Octets},
    {0x0010, "INTEGER24", Form::Signed, 3},
    {0x0011, "REAL64", Form::Real, 8},
    {0x0015, "INTEGER64", Form::Signed, 8},
    {0x0016, "UNSIGNED24", Form::Unsigned, 3},
    {0x001B, "UNSIGNED64", Form::Unsigned, 8},
    {0x0030, "BIT1", Form::Bits},
    {0x0031, "BIT2", Form::Bits},
    {0x0032, "BIT3", Form::Bits},
    {0x0033, "BIT4", Form::Bits},
    {0x0034, "BIT5", Form::Bits},
    {0x0035, "BIT6", Form::Bits},
    {0x0036, "BIT7", Form::Bits},
    {0x0037, "BIT8", Form::Bits},
};

constexpr size_t kMaxValueBytes = 127;
constexpr uint16_t kReadableInSomeState = 0x0007;

const DataType* FindDataType(uint16_t code) noexcept
{
    const auto* const type = std::ranges::find(kDataTypes, code, &DataType::code);
    return type != std::end(kDataTypes) ? type : nullptr;
}

SdoValueText IntegerText(const DataType& type, ConstBytes value) noexcept
{
    uint64_t raw = 0;
    CopyBytes(BytesOf(raw).first(type.bytes), value);
    const int digits = type.bytes == 3 ? 8 : 2 * static_cast<int>(type.bytes);
    if (type.form == Form::Unsigned)
        return SdoValueText().Append("0x%*.*llx %llu", digits, digits, static_cast<unsigned long long>(raw),
                                     static_cast<unsigned long long>(raw));

    const size_t unusedBits = 8 * (sizeof raw - type.bytes);
    const long long number = static_cast<int64_t>(raw << unusedBits) >> unusedBits;
    const unsigned long long pattern = type.bytes == sizeof raw ? raw : static_cast<uint32_t>(number);
    return SdoValueText().Append("0x%*.*llx %lld", digits, digits, pattern, number);
}

SdoValueText ValueText(const DataType& type, ConstBytes value) noexcept
{
    SdoValueText text;
    switch (type.form)
    {
    case Form::Boolean:
        return text.Append("%s", LoadLe<uint8_t>(value) != 0 ? "TRUE" : "FALSE");
    case Form::Signed:
    case Form::Unsigned:
        return IntegerText(type, value);
    case Form::Real:
        return text.Append("%f", type.bytes == sizeof(float) ? LoadLe<float>(value) : LoadLe<double>(value));
    case Form::Bits:
        return text.Append("0x%x", LoadLe<uint8_t>(value));
    case Form::Text:
        return text.Append("%.*s", static_cast<int>(value.size()),
                           reinterpret_cast<const char*>(value.data()));
    case Form::Octets:
        for (const uint8_t byte : value)
            text.Append("0x%2.2x ", byte);
    }
    return text;
}

void PrintErrors() noexcept
{
    while (ec_error_flag())
        std::printf("%s", ec_error_to_string().c_str());
}

void PrintObject(uint32_t netId, uint16_t item, EcObjDictList& objects, EcObjEntryList& entries) noexcept
{
    ec_od_desc_read(item, objects);
    PrintErrors();
    const uint16_t index = objects.index[item];
    std::printf(" Index: %4.4x Datatype: %4.4x Objectcode: %2.2x Name: %s\n", index, objects.data_type[item],
                objects.object_code[item], objects.name[item].data());

    entries = {};
    ec_oe_read_all(item, objects, entries);
    PrintErrors();
    for (unsigned sub = 0; sub <= objects.max_subindex[item]; ++sub)
    {
        const uint16_t dataType = entries.data_type[sub];
        if (dataType == 0 || entries.bit_length[sub] == 0)
            continue;
        std::printf("  Sub: %2.2x Datatype: %4.4x Bitlength: %4.4x Obj.access: %4.4x Name: %s\n", sub,
                    dataType, entries.bit_length[sub], entries.access[sub], entries.name[sub].data());
        if ((entries.access[sub] & kReadableInSomeState) != 0)
            std::printf("          Value :%s\n",
                        _ecSlv_SdoValueText(netId, objects.slave, index, static_cast<uint8_t>(sub), dataType)
                            .c_str());
    }
}

} // namespace

DataTypeText _ecSlv_DataTypeText(uint16_t dataType) noexcept
{
    const DataType* const type = FindDataType(dataType);
    return type != nullptr ? DataTypeText().Append("%s", type->name)
                           : DataTypeText().Append("Type 0x%4.4X", dataType);
}

SdoValueText _ecSlv_SdoValueText(uint32_t /*netId*/, uint16_t slave, uint16_t index, uint8_t subIndex,
                                 uint16_t dataType) noexcept
{
    // The upload's own result decides: silence leaves no record, and the error flag outlasts its record.
    std::array<uint8_t, kMaxValueBytes> value{};
    size_t size = 0;
    if (ec_sdo_upload(slave, index, subIndex, false, value, size, kTimeoutMailboxReceive) <= 0)
        return SdoValueText().Append("%s", ec_error_to_string().c_str());

    const DataType* const type = FindDataType(dataType);
    return type != nullptr ? ValueText(*type, ConstBytes(value).first(size))
                           : SdoValueText().Append("%s", "Unknown type");
}

void _ecSlv_PrintCoeObjDict(uint32_t netId, uint16_t slave) noexcept
{
    // Too large for a thread's stack.
    struct Lists
    {
        EcObjDictList objects;
        EcObjEntryList entries;
    };
    const std::unique_ptr<Lists> lists(new (std::nothrow) Lists{});
    if (!lists || ec_od_list_read(slave, lists->objects) <= 0)
    {
        PrintErrors();
        return;
    }

    std::printf(" CoE Object Description found, %d entries.\n", lists->objects.entries);
    for (uint16_t item = 0; item < lists->objects.entries; ++item)
        PrintObject(netId, item, lists->objects, lists->entries);
}

} // namespace ravo
