// What the stack knows about one network: its port, its slaves and their process-data groups.
//
// Every operation of the stack takes a context, or its port, first. Its default form leaves that argument out
// and works on ec_default_context.
//
// The configuration and the mapping fill the records while no other thread uses them. From then on, threads
// share the Relaxed fields freely and a slave's mailbox fields under its lock; the rest is only read.
//
// Lock order: one slave's lock, then sii_lock, then the locks of the error ring or the port. Record 0's lock,
// which stands for any other address, comes after a slave's. No thread holds the locks of two slaves, and the
// cycle takes only the port's.
#pragma once

#include "common/bytes.h"
#include "common/relaxed.h"
#include "platform/sync.h"
#include "stack/error_ring.h"
#include "stack/mailbox_state.h"
#include "stack/port.h"
#include "stack/registers.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>

namespace ravo
{

constexpr size_t kMaxSlaves = 200; // records; record 0 stands for the whole network
constexpr size_t kMaxGroups = 2;
constexpr size_t kMaxSms = 8;
constexpr size_t kMaxFmmus = 4;
constexpr size_t kMaxPorts = 4;
constexpr size_t kMaxSegments = 64;
constexpr size_t kSiiCacheBytes = 4096;

// From the configuration or the mapping: the network exceeds a limit, or a slave could not be read or set up.
// A console line has said which.
constexpr int32_t kNetworkRefused = -10;

// EcSlave::sm_type
constexpr uint8_t kSmUnused = 0;
constexpr uint8_t kSmMailboxWrite = 1;
constexpr uint8_t kSmMailboxRead = 2;
constexpr uint8_t kSmOutputs = 3;
constexpr uint8_t kSmInputs = 4;

// EcFmmu::type
constexpr uint8_t kFmmuRead = 1;
constexpr uint8_t kFmmuWrite = 2;

// EcSlave::fmmu_function
constexpr uint8_t kFmmuForOutputs = 1;
constexpr uint8_t kFmmuForInputs = 2;

// EcSlave::mbx_protocols and coe_details
constexpr uint16_t kProtocolCoe = 0x04;
constexpr uint16_t kProtocolFoe = 0x08;
constexpr uint16_t kProtocolSoe = 0x10;
constexpr uint8_t kCoeCompleteAccess = 0x20;

// The registers of one sync manager, written to the slave as they stand.
struct EcSm
{
    uint16_t start;
    uint16_t length;
    uint32_t flags; // control | activate << 16

    bool operator==(const EcSm&) const = default;
};
static_assert(sizeof(EcSm) == 8 && offsetof(EcSm, flags) == 4);

constexpr unsigned kFirstSmBehindMailbox = 2;

// The length of a sync manager for so many bits. It stops at the largest one, which the mapping refuses.
constexpr uint16_t SmLengthFor(uint32_t bits) noexcept
{
    return static_cast<uint16_t>(std::min<uint64_t>((uint64_t{bits} + 7) / 8, UINT16_MAX));
}

// The registers of one FMMU, likewise.
struct EcFmmu
{
    uint32_t logical_start;
    uint16_t length;
    uint8_t logical_start_bit;
    uint8_t logical_end_bit;
    uint16_t physical_start;
    uint8_t physical_start_bit;
    uint8_t type;
    uint8_t activate;
    std::array<uint8_t, 3> reserved;
};
static_assert(sizeof(EcFmmu) == 16 && offsetof(EcFmmu, physical_start) == 8 &&
              offsetof(EcFmmu, activate) == 12);

using EcName = std::array<char, 63>; // zero-terminated
using EcSetupHook = int32_t (*)(uint16_t slave);
using EcFoeHook = int32_t (*)(uint16_t slave, int32_t packet, int32_t size);

struct EcSlave
{
    Relaxed<uint16_t> state;          // AL status as last read; record 0: the lowest
    Relaxed<uint16_t> al_status_code; // record 0: all codes ORed
    uint16_t station_address;
    uint16_t alias;
    uint32_t vendor_id;
    uint32_t product_code;
    uint32_t revision;
    uint16_t pdi_control;
    uint16_t device_type; // from the known-device table

    // Process data. With fewer than 8 bits a slave shares its byte with others, and its byte count is 0.
    // Record 0 has the byte counts and pointers of group 0.
    uint16_t output_bits;
    uint32_t output_bytes;
    uint8_t* outputs; // in the IO map
    uint8_t output_start_bit;
    uint16_t input_bits;
    uint32_t input_bytes;
    uint8_t* inputs;
    uint8_t input_start_bit;

    std::array<EcSm, kMaxSms> sm;
    std::array<uint8_t, kMaxSms> sm_type;
    std::array<EcFmmu, kMaxFmmus> fmmu;
    std::array<uint8_t, kMaxFmmus> fmmu_function;

    uint16_t mbx_length; // of the write mailbox; 0 when the slave has none
    uint16_t mbx_write_offset;
    uint16_t mbx_read_length;
    uint16_t mbx_read_offset;
    uint16_t mbx_protocols;
    uint8_t mbx_counter;
    EcMailboxState mbx_state;

    bool dc_supported; // record 0: some slave has distributed clocks
    uint8_t port_descriptor;
    uint8_t topology;       // how many ports have a link
    uint8_t active_ports;   // bit n for port n
    uint8_t consumed_ports; // the active ports that the DC set-up has not yet given to a neighbour
    uint16_t parent;        // the slave that this one hangs off
    uint8_t parent_port;
    uint8_t entry_port;
    std::array<int32_t, kMaxPorts> port_time;
    int32_t prop_delay; // nanoseconds from the reference clock
    uint16_t dc_next;   // record 0: the reference clock
    uint16_t dc_previous;

    uint16_t known_device_row;
    bool eeprom_8byte;
    Relaxed<bool> eeprom_pdi_owned;
    uint8_t coe_details;
    uint8_t foe_details;
    uint8_t eoe_details;
    uint8_t soe_details;
    int16_t bus_current;  // mA; record 0: the sum
    uint8_t lrw_blocking; // 1 when it cannot take LRW; record 0: how many cannot
    uint8_t group;
    uint8_t fmmu_used;
    // Left out by the mapping, since its process data does not fit: it stays in PRE-OP, unsupervised.
    Relaxed<bool> unmapped;
    Relaxed<bool> lost;     // the watch thread's
    EcSetupHook setup_hook; // called in PRE-OP, by the mapping and by a reconfiguration
    EcName name;
};

constexpr size_t kMaxMappedPdos = 7;     // of one direction of a slave
constexpr size_t kMaxMappedEntries = 31; // of one PDO

// A PDO that a sync manager's assignment object lists, with the entries of its mapping object, each as the
// object holds it: index << 16 | subindex << 8 | bit length.
struct EcMappedPdo
{
    uint16_t index;
    uint8_t sync_manager;
    uint8_t entry_count; // as listed; only the first kMaxMappedEntries are kept
    uint32_t bits;       // of all its entries
    std::array<uint32_t, kMaxMappedEntries> entries;

    bool operator==(const EcMappedPdo&) const = default;
};

// The PDOs of one direction, in the order of their sync managers and, within one, of its assignment.
struct EcMappedPdos
{
    uint8_t count; // kept; the bits of those beyond kMaxMappedPdos count only in sm_bits
    std::array<EcMappedPdo, kMaxMappedPdos> pdos;

    bool operator==(const EcMappedPdos&) const = default;
};

// What a slave's CoE objects say that it exchanges. Where a slave's process data was sized from them, this
// and not its SII tells where each object lies.
struct EcCoeMapping
{
    bool read; // the assignment of at least one process-data sync manager was read whole
    std::array<uint32_t, kMaxSms> sm_bits;
    EcMappedPdos outputs;
    EcMappedPdos inputs;

    static constexpr uint16_t IndexOf(uint32_t entry) noexcept { return static_cast<uint16_t>(entry >> 16); }
    static constexpr uint8_t SubindexOf(uint32_t entry) noexcept { return static_cast<uint8_t>(entry >> 8); }
    static constexpr uint8_t BitsOf(uint32_t entry) noexcept { return static_cast<uint8_t>(entry); }

    bool operator==(const EcCoeMapping&) const = default;
};

// Where a group's process data lies: all outputs, then all inputs, cut into segments that fit a frame.
struct EcGroup
{
    uint32_t logical_start;
    uint32_t output_bytes;
    uint8_t* outputs;
    uint32_t input_bytes;
    uint8_t* inputs;
    bool dc_present;
    uint16_t first_dc_slave;
    int16_t bus_current;
    uint8_t lrw_blocking;
    uint16_t segment_count;
    uint16_t first_input_segment;
    uint16_t input_segment_offset;
    uint16_t output_fmmu_count;
    uint16_t input_fmmu_count;
    Relaxed<bool> check_state; // asks the watch thread to look at the slaves
    std::array<uint32_t, kMaxSegments> segment_bytes;
};

// One process-data frame on its way.
struct EcPendingFrame
{
    uint8_t index;
    Bytes data;         // the part of the IO map that it carries
    size_t outputs;     // how many of those bytes, from the first, are outputs
    uint16_t dc_offset; // of the system time in its answer; 0 when it carries none
};

struct EcIndexStack
{
    uint8_t pushed;
    uint8_t pulled;
    std::array<EcPendingFrame, kFrameIndexes> frames;
    bool frame_missed; // by the last exchange
};

using EcSlaveTable = std::array<EcSlave, kMaxSlaves>;
using EcGroupTable = std::array<EcGroup, kMaxGroups>;

// Over 100 KiB: not for a thread's stack.
struct EcContext
{
    EcNicPort port;
    EcSlaveTable slaves{};
    Relaxed<int32_t> slave_count{}; // below kMaxSlaves
    EcGroupTable groups{};
    std::array<EcCoeMapping, kMaxSlaves> coe_mappings{}; // by slave, filled by the mapping

    // Each covers a mailbox service or an EEPROM command of its slave; see LockSlave.
    std::array<platform::Mutex, kMaxSlaves> slave_locks;

    // The SII bytes read so far of one slave.
    platform::Mutex sii_lock;
    std::array<uint8_t, kSiiCacheBytes> sii_cache{};
    std::bitset<kSiiCacheBytes> sii_bitmap;
    uint16_t sii_slave = 0;
    uint32_t sii_lost_reads = 0; // see SiiReader::LostARead

    EcErrorRing error_ring;
    EcIndexStack index_stack{};
    Relaxed<int64_t> dc_time{}; // the reference clock's system time at the last exchange
    EcFoeHook foe_hook = nullptr;
};

// Usable once the library is loaded, and never destroyed.
extern EcContext& ec_default_context;
extern EcSlaveTable& ec_slave_table;
extern Relaxed<int32_t>& ec_slave_count;
extern EcGroupTable& ec_group_table;
extern Relaxed<int64_t>& ec_dc_time;

// Whether `slave` is one that the configuration found. Record 0 is not.
inline bool IsSlave(const EcContext& ctx, int32_t slave) noexcept
{
    return slave >= 1 && slave <= ctx.slave_count;
}

// Re-entrant: `const auto lock = LockSlave(ctx, slave);`. Numbers beyond the table share record 0's lock.
[[nodiscard]] inline std::scoped_lock<platform::Mutex> LockSlave(EcContext& ctx, uint16_t slave) noexcept
{
    return std::scoped_lock(ctx.slave_locks[slave < kMaxSlaves ? slave : 0]);
}

// Whether the two are the same device in the same revision, as the SII tells.
inline bool IsSameKind(const EcSlave& one, const EcSlave& other) noexcept
{
    return one.vendor_id == other.vendor_id && one.product_code == other.product_code &&
           one.revision == other.revision;
}

// The first slave before this one that is the same device in the same revision; 0 when there is none.
uint16_t FindTwin(const EcContext& ctx, uint16_t slave) noexcept;

// Forgets every slave and group.
void ec_context_reset(EcContext& ctx) noexcept;

// Opens the adapter, after closing whatever was open. The records outlast a shutdown.
bool ec_init(EcContext& ctx, const char* ifname) noexcept;
void ec_shutdown(EcContext& ctx) noexcept;

// Opens both ends of a ring, or neither. `red` must outlive the open port.
bool ec_init_redundant(EcContext& ctx, EcRedPort& red, const char* ifname, const char* if2name) noexcept;

// ---- Default forms

inline void ec_context_reset() noexcept
{
    ec_context_reset(ec_default_context);
}

inline bool ec_init(const char* ifname) noexcept
{
    return ec_init(ec_default_context, ifname);
}

inline void ec_shutdown() noexcept
{
    ec_shutdown(ec_default_context);
}

inline bool ec_init_redundant(const char* ifname, const char* if2name) noexcept
{
    return ec_init_redundant(ec_default_context, ec_redundant_port, ifname, if2name);
}

} // namespace ravo
