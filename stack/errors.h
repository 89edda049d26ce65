// Recording errors in the context's ring, and taking them out again as records or as lines of text:
//
//     while (ec_error_flag())
//         std::printf("%s", ec_error_to_string().c_str());
#pragma once

#include "common/fixed_text.h"
#include "stack/context.h"
#include "stack/error_ring.h"

#include <cstdint>

namespace ravo
{

// Why the stack could not use an answer.
enum class EcPacketError : uint16_t
{
    UnexpectedAnswer = 1,
    DataTooLarge = 3,
    NoSoeAnswer = 4,
    TooManySyncManagers = 10
};

using EcErrorText = FixedText<160>;

void ec_error_push(EcContext& ctx, const EcError& error) noexcept;
bool ec_error_pop(EcContext& ctx, EcError& error) noexcept;
bool ec_error_pending(EcContext& ctx) noexcept;

// Stays set after the last record was taken, until a further attempt finds the ring empty.
bool ec_error_flag(EcContext& ctx) noexcept;

// Takes the oldest record and gives it as a line; an empty text when there is none.
EcErrorText ec_error_to_string(EcContext& ctx) noexcept;

// Each records one error, stamped with the time.
void ec_packet_error(EcContext& ctx, uint16_t slave, uint16_t index, uint8_t subindex,
                     EcPacketError code) noexcept;
void ec_sdo_error(EcContext& ctx, uint16_t slave, uint16_t index, uint8_t subindex,
                  uint32_t abortCode) noexcept;
void ec_sdoinfo_error(EcContext& ctx, uint16_t slave, uint16_t index, uint8_t subindex,
                      uint32_t abortCode) noexcept;
void ec_soe_error(EcContext& ctx, uint16_t slave, uint16_t idn, uint16_t code) noexcept;
void ec_mailbox_error(EcContext& ctx, uint16_t slave, uint16_t code) noexcept;
void ec_emergency_error(EcContext& ctx, uint16_t slave, uint16_t code, const EcEmergencyData& data) noexcept;

// ---- Default forms

inline void ec_error_push(const EcError& error) noexcept
{
    ec_error_push(ec_default_context, error);
}

inline bool ec_error_pop(EcError& error) noexcept
{
    return ec_error_pop(ec_default_context, error);
}

inline bool ec_error_pending() noexcept
{
    return ec_error_pending(ec_default_context);
}

inline bool ec_error_flag() noexcept
{
    return ec_error_flag(ec_default_context);
}

inline EcErrorText ec_error_to_string() noexcept
{
    return ec_error_to_string(ec_default_context);
}

inline void ec_packet_error(uint16_t slave, uint16_t index, uint8_t subindex, EcPacketError code) noexcept
{
    ec_packet_error(ec_default_context, slave, index, subindex, code);
}

inline void ec_sdo_error(uint16_t slave, uint16_t index, uint8_t subindex, uint32_t abortCode) noexcept
{
    ec_sdo_error(ec_default_context, slave, index, subindex, abortCode);
}

inline void ec_sdoinfo_error(uint16_t slave, uint16_t index, uint8_t subindex, uint32_t abortCode) noexcept
{
    ec_sdoinfo_error(ec_default_context, slave, index, subindex, abortCode);
}

inline void ec_soe_error(uint16_t slave, uint16_t idn, uint16_t code) noexcept
{
    ec_soe_error(ec_default_context, slave, idn, code);
}

inline void ec_mailbox_error(uint16_t slave, uint16_t code) noexcept
{
    ec_mailbox_error(ec_default_context, slave, code);
}

inline void ec_emergency_error(uint16_t slave, uint16_t code, const EcEmergencyData& data) noexcept
{
    ec_emergency_error(ec_default_context, slave, code, data);
}

} // namespace ravo
