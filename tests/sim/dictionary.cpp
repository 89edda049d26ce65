/*
 * Holds a slave's CoE objects and answers SDO reads and writes with a value or an abort code. The
 * constructor takes the device's own objects first, then fills in those derived from identity,
 * PDOs and layout. Read and Write go through CheckAccess, and writes then through CheckWrite,
 * directly or by way of WriteComplete; Value and SetValue skip these checks. MappedEntries reads
 * the PDO setup back out of the same entries, so it follows what a write has changed. Methods that
 * hold the lock call others that take it, so Lock() has to let the same thread in again.
 */
#include "tests/sim/dictionary.h"

#include "tests/sim/sdo_codes.h"

namespace sim
{
namespace
{

constexpr uint16_t kDeviceType = 0x1000;
constexpr uint16_t kDeviceName = 0x1008;
constexpr uint16_t kIdentity = 0x1018;
constexpr uint16_t kFirstMapping = 0x1600;
constexpr uint16_t kSyncManagerTypes = 0x1C00;
constexpr uint16_t kFirstAssignment = 0x1C10;

constexpr uint32_t kServoDriveProfile = 0x00020192;
constexpr uint32_t kModularDeviceProfile = 0x00001389;
constexpr size_t kLeastAssignmentSlots = 4;

uint32_t Key(uint16_t index, uint8_t subindex)
{
    // Sorts by index and then by subindex, which HighestSubindex relies on: 0x1018:1 becomes
    // 0x101801.
    return uint32_t{index} << 8 | subindex;
}

bool IsAssignment(uint16_t index)
{
    return index >= kFirstAssignment && index < kFirstAssignment + kSyncManagers;
}

bool IsMapping(uint16_t index)
{
    return index >= kFirstMapping && index < kSyncManagerTypes;
}

} // namespace

Dictionary::Dictionary(const Device& device, const Layout& layout)
{
    // What is there first stays, so the device's own objects come before the derived ones.
    for (const Object& object : device.objects)
        Add(object);
    const uint32_t profile = device.drive ? kServoDriveProfile : kModularDeviceProfile;
    Insert({kDeviceType, 0, Le<uint32_t>(profile), kUnsignedOfItsSize, "Device type", false});
    Insert({kDeviceName, 0, Text(device.name), kVisibleString, "Device name", false});
    AddList(kIdentity, "Identity",
            {Le<uint32_t>(device.vendor), Le<uint32_t>(device.product), Le<uint32_t>(device.revision),
             Le<uint32_t>(device.serial)},
            false);

    std::vector<Bytes> types;
    std::map<size_t, std::vector<Bytes>> assigned;
    for (const Use use : {Use::Outputs, Use::Inputs})
    {
        for (const Pdo& pdo : use == Use::Outputs ? device.rxPdos : device.txPdos)
        {
            AddPdo(pdo, use == Use::Outputs);
            assigned[layout.SyncManagerOf(pdo, use)].push_back(Le<uint16_t>(pdo.index));
        }
    }
    for (size_t number = 0; number < layout.channels.size(); ++number)
    {
        const Channel& channel = layout.channels[number];
        types.push_back({static_cast<uint8_t>(channel.use)});
        if (channel.IsMailbox())
            continue;
        const uint16_t index = kFirstAssignment + number;
        AddList(index, "PDO assignment", assigned[number], true);
        // These come after the assigned PDOs, whose slots Insert leaves alone. They raise
        // HighestSubindex, so with one PDO assigned the count is 1, but a master may set it to as
        // much as 4.
        for (uint8_t slot = 1; slot <= kLeastAssignmentSlots; ++slot)
            Insert({index, slot, Le<uint16_t>(0)});
    }
    AddList(kSyncManagerTypes, "Sync manager types", types, false);

    // The defaults are taken last, to cover the derived objects too. Entries added after
    // construction have none, and RestoreDefaults leaves them alone.
    for (const auto& [key, object] : m_entries)
        m_defaults[key] = object.value;
}

Bytes Dictionary::Value(uint16_t index, uint8_t subindex) const
{
    const auto lock = Lock();
    const auto entry = m_entries.find(Key(index, subindex));
    return entry != m_entries.end() ? entry->second.value : Bytes{};
}

void Dictionary::SetValue(uint16_t index, uint8_t subindex, Bytes value)
{
    const auto lock = Lock();
    if (Object* object = Find(index, subindex))
        object->value = std::move(value);
    else
        Add({index, subindex, std::move(value)});
}

void Dictionary::Add(Object object)
{
    const auto lock = Lock();
    const uint16_t index = object.index;
    // m_ownCounts lists the indexes whose subindex 0 was not given and is made up here. A subindex
    // 0 that is given ends that for its index.
    if (object.subindex == 0)
        m_ownCounts.erase(index);
    else if (Find(index, 0) == nullptr)
        m_ownCounts.insert(index);

    const uint32_t key = Key(index, object.subindex);
    m_entries[key] = std::move(object);
    // Worked out after the new entry is in, so that it is counted: adding 0x2000:1 and then
    // 0x2000:3 makes the count 1 and then 3.
    if (m_ownCounts.contains(index))
        m_entries[Key(index, 0)] = {.index = index, .value = {HighestSubindex(index)}, .writable = false};
}

void Dictionary::AbortWith(uint16_t index, uint8_t subindex, uint32_t code)
{
    const auto lock = Lock();
    // A missing entry is made first, with an empty value, because CheckAccess would otherwise
    // answer with a code of its own before it gets to abortCode.
    Insert({index, subindex});
    Find(index, subindex)->abortCode = code;
}

void Dictionary::Insert(Object object)
{
    if (Find(object.index, object.subindex) == nullptr)
        Add(std::move(object));
}

void Dictionary::AddList(uint16_t index, const char* name, const std::vector<Bytes>& items, bool writable)
{
    Insert({index, 0, Le<uint8_t>(items.size()), kUnsignedOfItsSize, name, writable});
    for (size_t item = 0; item < items.size(); ++item)
        Insert({.index = index,
                .subindex = static_cast<uint8_t>(item + 1),
                .value = items[item],
                .writable = writable});
}

void Dictionary::AddPdo(const Pdo& pdo, bool output)
{
    std::vector<Bytes> mapping;
    for (const PdoEntry& entry : pdo.entries)
    {
        // Index, subindex and bits go into one number: 0x6040:0 with 16 bits gives 0x60400010.
        mapping.push_back(Le<uint32_t>(Key(entry.index, entry.subindex) << 8 | entry.bits));
        // A gap has index 0 and gets no object. The size is rounded up to whole bytes: 12 bits
        // take (12 + 7) / 8 = 2.
        if (entry.index != 0)
            Insert({entry.index, entry.subindex, Bytes((entry.bits + 7) / 8), entry.dataType, entry.name,
                    output});
    }
    AddList(pdo.index, pdo.name.c_str(), mapping, true);
}

Object* Dictionary::Find(uint16_t index, uint8_t subindex)
{
    const auto entry = m_entries.find(Key(index, subindex));
    return entry != m_entries.end() ? &entry->second : nullptr;
}

std::vector<uint16_t> Dictionary::Indexes() const
{
    std::vector<uint16_t> indexes;
    for (const auto& [key, object] : m_entries)
    {
        if (object.subindex == 0)
            indexes.push_back(object.index);
    }
    return indexes;
}

uint8_t Dictionary::HighestSubindex(uint16_t index) const
{
    // Finds the first entry behind the last possible subindex. The one before it is the highest of
    // this index, or belongs to a lower index when this one has no entries.
    const auto behind = m_entries.upper_bound(Key(index, UINT8_MAX));
    if (behind == m_entries.begin())
        return 0;
    const Object& last = std::prev(behind)->second;
    return last.index == index ? last.subindex : 0;
}

std::vector<PdoEntry> Dictionary::MappedEntries(size_t syncManager) const
{
    const uint16_t assignment = kFirstAssignment + syncManager;
    std::vector<PdoEntry> entries;
    for (int slot = 1; slot <= Get<uint8_t>(Value(assignment)); ++slot)
    {
        const auto pdo = Get<uint16_t>(Value(assignment, slot));
        // Slots that hold 0 are passed over. The counters are int, because a uint8_t would wrap at
        // a count of 255 and never end the loop.
        for (int item = 1; pdo != 0 && item <= Get<uint8_t>(Value(pdo)); ++item)
        {
            const Bytes mapping = Value(pdo, item);
            // The value is little-endian: 0x60400010 lies as 10 00 40 60, so the index starts at
            // byte 2. Gaps stay in the list, as their bits still shift what follows.
            entries.push_back(
                {Get<uint16_t>(mapping, 2), Get<uint8_t>(mapping, 1), Get<uint8_t>(mapping, 0)});
        }
    }
    return entries;
}

void Dictionary::RestoreDefaults()
{
    // Only the values go back; abort codes and writability stay as they are.
    for (const auto& [key, value] : m_defaults)
        m_entries[key].value = value;
}

uint32_t Dictionary::CheckAccess(uint16_t index, uint8_t subindex, bool complete)
{
    if (Find(index, 0) == nullptr)
        return sdo::kNoSuchObject;
    const Object* object = Find(index, subindex);
    if (object == nullptr)
        return sdo::kNoSuchSubindex;
    if (object->abortCode != 0)
        return object->abortCode;
    // Complete access has to start at subindex 0 or 1, and the object needs an entry above
    // subindex 0.
    return complete && (subindex > 1 || HighestSubindex(index) == 0) ? sdo::kNoCompleteAccess : 0;
}

// With complete access the count takes two bytes, and the entries up to it follow.
uint32_t Dictionary::Read(uint16_t index, uint8_t subindex, bool complete, Bytes& value)
{
    if (const uint32_t code = CheckAccess(index, subindex, complete); code != 0)
        return code;
    if (!complete)
    {
        value = Value(index, subindex);
        return 0;
    }
    const auto count = Get<uint8_t>(Value(index));
    value = subindex == 0 ? Le<uint16_t>(count) : Bytes{};
    // A subindex that is missing below the count adds no bytes.
    for (int item = 1; item <= count; ++item)
        Append(value, Value(index, item));
    return 0;
}

uint32_t Dictionary::Write(uint16_t index, uint8_t subindex, bool complete, View value)
{
    if (const uint32_t code = CheckAccess(index, subindex, complete); code != 0)
        return code;
    if (complete)
        return WriteComplete(index, subindex, value);

    Object& object = *Find(index, subindex);
    const uint32_t code = CheckWrite(object, value, false);
    if (code == 0)
        object.value = Copy(value);
    return code;
}

uint32_t Dictionary::CheckWrite(const Object& object, View value, bool complete)
{
    if (!object.writable)
        return sdo::kReadOnly;
    const bool anyLength = object.dataType == kVisibleString || object.dataType == kOctetString;
    // With complete access even a string must keep its length, because WriteComplete finds the
    // next entry by the stored size of this one.
    if (value.size() != object.value.size() && (complete || !anyLength))
        return value.size() > object.value.size() ? sdo::kTooLong : sdo::kTooShort;

    if (!IsAssignment(object.index) && !IsMapping(object.index))
        return 0;
    if (m_mappingLocked)
        return sdo::kWrongState;
    if (object.subindex == 0)
        return Get<uint8_t>(value) > HighestSubindex(object.index) ? sdo::kValueOutOfRange : 0;
    // Single entries change only while the count is 0: write 0 to 0x1C12:0, then the slots, then
    // the new count. Complete access can send count and entries together and is exempt.
    if (!complete && Get<uint8_t>(Value(object.index)) != 0)
        return sdo::kCountMustBeZero;
    const auto pdo = Get<uint16_t>(value);
    // A 0 empties a slot, and any other number must be a mapping object that exists. Only
    // assignments are held to this, not the entries of a mapping.
    const bool isPdo = pdo == 0 || (IsMapping(pdo) && Find(pdo, 0) != nullptr);
    return IsAssignment(object.index) && !isPdo ? sdo::kValueOutOfRange : 0;
}

// Changes all of the entries that the value covers, or none.
uint32_t Dictionary::WriteComplete(uint16_t index, uint8_t subindex, View value)
{
    std::vector<std::pair<Object*, View>> changes;
    size_t at = 0;
    if (subindex == 0)
    {
        // A fixed count may be sent along unchanged.
        Object* count = Find(index, 0);
        if (count->writable || value.empty() || value[0] != Get<uint8_t>(count->value))
            changes.emplace_back(count, Part(value, 0, 1));
        // The count takes two bytes here, of which only the first is used, so subindex 1 starts at
        // byte 2.
        at = 2;
    }
    for (int item = 1; at < value.size(); ++item)
    {
        if (item > HighestSubindex(index))
            return sdo::kTooLong;
        if (Object* object = Find(index, item))
        {
            changes.emplace_back(object, Part(value, at, object->value.size()));
            at += object->value.size();
        }
    }

    for (const auto& [object, part] : changes)
    {
        if (const uint32_t code = CheckWrite(*object, part, true); code != 0)
            return code;
    }
    // The pointers are still good, since nothing has been added to or removed from m_entries since
    // they were collected.
    for (const auto& [object, part] : changes)
        object->value = Copy(part);
    return 0;
}

} // namespace sim
