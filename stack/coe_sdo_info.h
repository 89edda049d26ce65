// SDO information: what a slave tells about its own object dictionary. First read the list of objects; an
// `item` is then a position in that list. All services block, and give a working counter above 0 on success.
#pragma once

#include "stack/context.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace ravo
{

struct EcObjDictList
{
    static constexpr size_t kCapacity = 1024;

    uint16_t slave;
    uint16_t entries;
    std::array<uint16_t, kCapacity> index;
    std::array<uint16_t, kCapacity> data_type;
    std::array<uint8_t, kCapacity> object_code;
    std::array<uint8_t, kCapacity> max_subindex;
    std::array<EcName, kCapacity> name;
};

// The entries of one object, each at the position of its subindex.
struct EcObjEntryList
{
    static constexpr size_t kCapacity = 256;

    uint16_t entries; // how many were read
    std::array<uint8_t, kCapacity> value_info;
    std::array<uint16_t, kCapacity> data_type;
    std::array<uint16_t, kCapacity> bit_length;
    std::array<uint16_t, kCapacity> access;
    std::array<EcName, kCapacity> name;
};

// Fills `slave`, `entries` and `index`. Objects beyond the capacity are dropped and recorded as an error.
int32_t ec_od_list_read(EcContext& ctx, uint16_t slave, EcObjDictList& list) noexcept;

// Fills the other fields of one object.
int32_t ec_od_desc_read(EcContext& ctx, uint16_t item, EcObjDictList& list) noexcept;

int32_t ec_oe_read_one(EcContext& ctx, uint16_t item, uint8_t subindex, const EcObjDictList& list,
                       EcObjEntryList& entries) noexcept;

// Reads every subindex up to the object's highest, passing over those that the slave refuses, and gives the
// result of the last.
int32_t ec_oe_read_all(EcContext& ctx, uint16_t item, const EcObjDictList& list,
                       EcObjEntryList& entries) noexcept;

// ---- Default forms

inline int32_t ec_od_list_read(uint16_t slave, EcObjDictList& list) noexcept
{
    return ec_od_list_read(ec_default_context, slave, list);
}

inline int32_t ec_od_desc_read(uint16_t item, EcObjDictList& list) noexcept
{
    return ec_od_desc_read(ec_default_context, item, list);
}

inline int32_t ec_oe_read_one(uint16_t item, uint8_t subindex, const EcObjDictList& list,
                              EcObjEntryList& entries) noexcept
{
    return ec_oe_read_one(ec_default_context, item, subindex, list, entries);
}

inline int32_t ec_oe_read_all(uint16_t item, const EcObjDictList& list, EcObjEntryList& entries) noexcept
{
    return ec_oe_read_all(ec_default_context, item, list, entries);
}

} // namespace ravo
