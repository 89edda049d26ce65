/*
 * Reads from a slave's CoE objects which PDOs its sync managers carry and how many bits they take.
 * One reader serves a single call: it gets the sync manager types, corrects them, follows each
 * assignment object to its PDOs, and adds up their entries. The objects come either whole by
 * complete access or entry by entry, behind the same ReadArray. A shared flag, m_whole, turns
 * false on the first gap and stops further uploads. Only a complete reading reaches the slave's
 * record and the context's mapping.
 */
#include "stack/coe_pdo_map.h"

#include "stack/coe_sdo.h"
#include "stack/errors.h"
#include "stack/mailbox_dialog.h"

#include <algorithm>
#include <array>
#include <optional>

namespace ravo
{
namespace
{

constexpr uint16_t kSmTypesObject = 0x1C00;
// The sync manager's number is added to this: 0x1C12 belongs to sync manager 2.
constexpr uint16_t kFirstAssignObject = 0x1C10;
constexpr size_t kMaxEntries = 255;
constexpr size_t kFirstEntryAt = 2; // a complete access pads the count to a word

// The entries of an array object, each of type T.
template <class T>
struct Array
{
    size_t count = 0;
    std::array<T, kMaxEntries> entries{};

    auto begin() const noexcept { return entries.begin(); }
    auto end() const noexcept { return entries.begin() + static_cast<ptrdiff_t>(count); }
};

struct SmLayout
{
    std::optional<uint8_t> type; // none where the slave does not tell
    std::optional<int32_t> bits; // none where it has no assignment object for the sync manager
};
using SmLayouts = std::array<SmLayout, kMaxSms>;

// Reads the mapping objects of one slave, and remembers whether all that matters has arrived.
class MappingReader
{
public:
    MappingReader(EcContext& ctx, uint16_t slave, bool completeAccess) noexcept
        : m_mailbox(ctx, slave, kTimeoutMailboxReceive), m_completeAccess(completeAccess)
    {
    }

    // A slave need not have the assignment object, but it must have every PDO that the object lists. The
    // PDOs go to `kept`, when given, as far as it has room.
    std::optional<int32_t> AssignedBits(uint16_t assignIndex, EcMappedPdos* kept = nullptr) noexcept
    {
        // No value means that the assignment object itself could not be read, while a gap further
        // down gives 0 and clears m_whole.
        const auto assignment = ReadArray<uint16_t>(assignIndex);
        if (!assignment)
            return std::nullopt;
        int32_t bits = 0;
        for (const uint16_t pdo : *assignment)
        {
            // A zero names no PDO, and uploading object 0 would be refused and spoil the mapping.
            if (pdo == 0)
                continue;
            const auto mapping = ReadArray<uint32_t>(pdo);
            m_whole = m_whole && mapping;
            if (!m_whole)
                break;
            uint32_t pdoBits = 0;
            for (const uint32_t entry : *mapping)
                pdoBits += EcCoeMapping::BitsOf(entry);
            // Comes after the check of m_whole, so no PDO with missing entries is kept. The
            // subtraction gives back the sync manager: 0x1C12 - 0x1C10 = 2.
            if (kept != nullptr)
                Keep(*kept, pdo, assignIndex - kFirstAssignObject, *mapping, pdoBits);
            bits += static_cast<int32_t>(pdoBits);
        }
        return m_whole ? bits : 0;
    }

    // Gathers everything in local layouts first and stores it afterwards. False can also mean a
    // complete reading that found no bits, and then the record has been updated all the same.
    bool ReadMap(int32_t& outputBits, int32_t& inputBits) noexcept
    {
        outputBits = inputBits = 0;
        SmLayouts layouts = m_completeAccess ? ReadTypesAtOnce() : ReadTypesOneByOne();
        CorrectTypes(layouts);
        EcCoeMapping mapping{};
        for (size_t sm = kFirstSmBehindMailbox; sm < layouts.size(); ++sm)
        {
            const uint8_t type = layouts[sm].type.value_or(kSmUnused);
            if (type == kSmOutputs || type == kSmInputs)
                layouts[sm].bits = AssignedBits(static_cast<uint16_t>(kFirstAssignObject + sm),
                                                type == kSmOutputs ? &mapping.outputs : &mapping.inputs);
        }
        // Must stay ahead of the loop below, or a slave that fell silent halfway would leave a
        // mixture of old and new settings in its record.
        if (!m_whole)
            return false;

        for (size_t sm = kFirstSmBehindMailbox; sm < layouts.size(); ++sm)
        {
            // Called also without bits, since the type alone may have to be recorded or the sync
            // manager disabled.
            Store(sm, layouts[sm]);
            if (!layouts[sm].bits)
                continue;
            (layouts[sm].type == kSmOutputs ? outputBits : inputBits) += *layouts[sm].bits;
            // Set by an assignment of 0 bits too: the slave did tell its mapping.
            mapping.read = true;
            mapping.sm_bits[sm] = static_cast<uint32_t>(*layouts[sm].bits);
        }
        // Replaces the slave's earlier mapping as a whole, also when no assignment was found this
        // time.
        if (m_mailbox.Slave() < kMaxSlaves)
            m_mailbox.Context().coe_mappings[m_mailbox.Slave()] = mapping;
        return outputBits > 0 || inputBits > 0;
    }

    int32_t AssignedBitsOf(uint16_t assignIndex) noexcept { return AssignedBits(assignIndex).value_or(0); }

private:
    // The bytes that arrived: none when the slave refuses. Silence also ends the reading.
    ConstBytes Upload(uint16_t index, size_t subindex, Bytes room) noexcept
    {
        size_t size = 0;
        if (m_whole &&
            ec_sdo_upload(m_mailbox.Context(), m_mailbox.Slave(), index, static_cast<uint8_t>(subindex),
                          m_completeAccess, room, size, kTimeoutMailboxReceive) > 0)
            return room.first(size);
        // A refusal is an answer, so nothing is owed and the reading may go on. An answer still
        // owed means that the slave kept silent.
        m_whole = m_whole && !m_mailbox.AnswerOwed();
        return {};
    }

    template <class T>
    std::optional<T> ReadEntry(uint16_t index, size_t subindex) noexcept
    {
        // Starts at 0 because the slave may send fewer bytes than T has: on a little-endian
        // machine, a count sent as the single byte 3 still reads as 3.
        T value = 0;
        return Upload(index, subindex, BytesOf(value)).empty() ? std::nullopt : std::optional(value);
    }

    // None when the slave refuses the object. One that lacks some of its entries spoils the mapping.
    template <class T>
    std::optional<Array<T>> ReadArray(uint16_t index) noexcept
    {
        return m_completeAccess ? ReadArrayAtOnce<T>(index) : ReadArrayOneByOne<T>(index);
    }

    template <class T>
    std::optional<Array<T>> ReadArrayAtOnce(uint16_t index) noexcept
    {
        std::array<uint8_t, kFirstEntryAt + (kMaxEntries + 1) * sizeof(T)> room{};
        const ConstBytes object = Upload(index, 0, room);
        if (object.empty())
            return std::nullopt;

        // The count is a single byte, so it cannot exceed the 255 entries of the array.
        Array<T> array{.count = object[0]};
        const ConstBytes entries = Slice(object, kFirstEntryAt);
        // Three entries of 2 bytes need 6 bytes behind the count word, 8 in all. A shorter object
        // clears m_whole.
        m_whole = m_whole && array.count * sizeof(T) <= entries.size();
        for (size_t i = 0; i < array.count; ++i)
            array.entries[i] = LoadLe<T>(entries, i * sizeof(T));
        return array;
    }

    template <class T>
    std::optional<Array<T>> ReadArrayOneByOne(uint16_t index) noexcept
    {
        const auto count = ReadEntry<uint16_t>(index, 0); // some slaves send a word
        if (!count)
            return std::nullopt;

        Array<T> array;
        // The limit also keeps the subindex, which runs from 1 to the count, within the one byte
        // that Upload passes on.
        m_whole = m_whole && *count <= kMaxEntries;
        while (m_whole && array.count < *count)
        {
            const auto entry = ReadEntry<T>(index, array.count + 1);
            // A missing entry ends the loop. The 0 stored for it is never used as a mapping, since
            // m_whole is now false.
            m_whole = entry.has_value();
            array.entries[array.count++] = entry.value_or(0);
        }
        return array;
    }

    SmLayouts ReadTypesAtOnce() noexcept
    {
        std::array<uint8_t, kFirstEntryAt + kMaxSms> room{};
        const ConstBytes object = Upload(kSmTypesObject, 0, room);
        const size_t listed = LoadLe<uint8_t>(object);
        if (listed > kMaxSms)
            ec_packet_error(m_mailbox.Context(), m_mailbox.Slave(), 0, 0, EcPacketError::TooManySyncManagers);

        SmLayouts layouts;
        // Too many sync managers are reported above, but do not fail the reading: the list is cut
        // to the layouts there are.
        const size_t count = std::min(listed, layouts.size());
        m_whole = m_whole && count <= Slice(object, kFirstEntryAt).size();
        for (size_t sm = kFirstSmBehindMailbox; sm < count; ++sm)
            layouts[sm].type = room[kFirstEntryAt + sm];
        return layouts;
    }

    SmLayouts ReadTypesOneByOne() noexcept
    {
        SmLayouts layouts;
        const size_t count =
            std::min<size_t>(ReadEntry<uint8_t>(kSmTypesObject, 0).value_or(0), layouts.size());
        // Subindex 0 holds the count, so the type of sync manager 2 is at subindex 3. A refused
        // entry leaves only that type unknown.
        for (size_t sm = kFirstSmBehindMailbox; sm < count; ++sm)
            layouts[sm].type = ReadEntry<uint8_t>(kSmTypesObject, sm + 1);
        return layouts;
    }

    // Some slaves number the types one too low, and some call their process-data sync managers unused.
    void CorrectTypes(SmLayouts& layouts) const noexcept
    {
        // The first sync manager behind the mailbox shows the shift. This step precedes the
        // replacement of unused types, which would otherwise have its kSmInputs raised by one as
        // well.
        if (layouts[kFirstSmBehindMailbox].type == kSmOutputs - 1)
        {
            for (SmLayout& layout : layouts)
            {
                if (layout.type && *layout.type != kSmUnused)
                    ++*layout.type;
            }
        }

        // With complete access, a type given as unused is believed. In either case a type that the
        // slave did not tell stays empty, as an empty optional equals no value.
        if (m_completeAccess)
            return;
        if (layouts[kFirstSmBehindMailbox].type == kSmUnused)
            layouts[kFirstSmBehindMailbox].type = kSmOutputs;
        if (layouts[kFirstSmBehindMailbox + 1].type == kSmUnused)
            layouts[kFirstSmBehindMailbox + 1].type = kSmInputs;
    }

    static void Keep(EcMappedPdos& kept, uint16_t pdo, unsigned sm, const Array<uint32_t>& mapping,
                     uint32_t bits) noexcept
    {
        // A PDO without room is dropped from the list only; AssignedBits still counts its bits.
        if (kept.count == kept.pdos.size())
            return;
        EcMappedPdo& record = kept.pdos[kept.count++];
        record = {.index = pdo,
                  .sync_manager = static_cast<uint8_t>(sm),
                  .entry_count = static_cast<uint8_t>(mapping.count),
                  .bits = bits,
                  .entries = {}};
        // entry_count holds the full number, which may exceed the entries copied here, so readers
        // must also heed the size of `entries`.
        std::copy_n(mapping.begin(), std::min(mapping.count, record.entries.size()), record.entries.begin());
    }

    // An assignment that was read gives the length, also one of 0: that sync manager carries nothing.
    void Store(size_t sm, const SmLayout& layout) noexcept
    {
        // Without a type, the record keeps what it had for this sync manager.
        if (!layout.type)
            return;
        EcSlave& record = m_mailbox.Record();
        record.sm_type[sm] = *layout.type;
        if (*layout.type == kSmUnused)
            record.sm[sm].flags &= ~kSmEnable;
        if (layout.bits)
            record.sm[sm].length = SmLengthFor(static_cast<uint32_t>(*layout.bits));
    }

    MailboxDialog m_mailbox; // keeps other services out between the reads
    bool m_completeAccess;
    // Never becomes true again: after a gap, Upload asks the slave nothing more and gives no
    // bytes.
    bool m_whole = true;
};

} // namespace

int32_t ec_pdo_assign_bits(EcContext& ctx, uint16_t slave, uint16_t assignIndex) noexcept
{
    // A refused object, a failed reading and an empty assignment all give 0 here.
    return MappingReader(ctx, slave, false).AssignedBitsOf(assignIndex);
}

int32_t ec_pdo_assign_bits_ca(EcContext& ctx, uint16_t slave, uint16_t assignIndex) noexcept
{
    return MappingReader(ctx, slave, true).AssignedBitsOf(assignIndex);
}

bool ec_pdo_map_read(EcContext& ctx, uint16_t slave, int32_t& outputBits, int32_t& inputBits) noexcept
{
    return MappingReader(ctx, slave, false).ReadMap(outputBits, inputBits);
}

bool ec_pdo_map_read_ca(EcContext& ctx, uint16_t slave, int32_t& outputBits, int32_t& inputBits) noexcept
{
    return MappingReader(ctx, slave, true).ReadMap(outputBits, inputBits);
}

} // namespace ravo
