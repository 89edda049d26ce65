// The texts of the codes that slaves report. A code that has none gives "Unknown".
#pragma once

#include <cstdint>

namespace ravo
{

const char* ec_sdo_abort_text(uint32_t code) noexcept;
const char* ec_al_status_text(uint16_t code) noexcept;
const char* ec_soe_error_text(uint16_t code) noexcept;
const char* ec_mailbox_error_text(uint16_t code) noexcept;

} // namespace ravo
