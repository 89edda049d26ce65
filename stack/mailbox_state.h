// What the master remembers of one slave's mailbox from one service to the next. Guarded by the slave's lock.
#pragma once

#include <cstdint>

namespace ravo
{

struct EcMailboxState
{
    // A service ended without its last answer, which may therefore still come.
    bool answer_owed;
    bool flush_with_vendor_id; // which of two entries CoE reads next, to get past that answer

    // The slave was asked to repeat a message, so the next one may be a second copy of the last.
    bool repeat_requested;
    uint32_t last_message_hash;

    // Its sync managers may still show the bootstrap mailbox of BOOT. They take the standard one again only
    // once disabled.
    bool elsewhere;
};

} // namespace ravo
