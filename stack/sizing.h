// Finds out how much process data a slave has and programs its sync managers: the first steps of the mapping.
#pragma once

#include "stack/context.h"

namespace ravo
{

// Waits for PRE-OP, calls the slave's set-up hook, and asks for the sizes through CoE or SoE.
void ec_map_mailbox_pdos(EcContext& ctx, uint16_t slave) noexcept;

// Where that gave nothing, takes them from an identical earlier slave or from the SII. False when the SII
// could not be read.
bool ec_map_from_sii(EcContext& ctx, uint16_t slave) noexcept;
bool ec_mapping_copy_from_twin(EcContext& ctx, uint16_t slave) noexcept;

// Writes the process-data sync managers and derives the byte counts. False when the slave has not
// confirmed one that is in use.
bool ec_sm_program(EcContext& ctx, uint16_t slave) noexcept;

// ---- Default forms

inline void ec_map_mailbox_pdos(uint16_t slave) noexcept
{
    ec_map_mailbox_pdos(ec_default_context, slave);
}

inline bool ec_map_from_sii(uint16_t slave) noexcept
{
    return ec_map_from_sii(ec_default_context, slave);
}

inline bool ec_mapping_copy_from_twin(uint16_t slave) noexcept
{
    return ec_mapping_copy_from_twin(ec_default_context, slave);
}

inline bool ec_sm_program(uint16_t slave) noexcept
{
    return ec_sm_program(ec_default_context, slave);
}

} // namespace ravo
