// The CoE object dictionary: identity (0x1000, 0x1008, 0x1018), sync-manager types (0x1C00), PDO assignment
// (0x1C1n) and mapping, the mapped objects, and the device's own. The size of process data that the slave
// insists on follows the assignment and mapping found here on the way to SAFE-OP.
#pragma once

#include "tests/sim/layout.h"

namespace sim
{

class Dictionary
{
public:
    Dictionary(const Device& device, const Layout& layout);

    // Empty when there is no such entry.
    Bytes Value(uint16_t index, uint8_t subindex = 0) const;
    // Makes the entry when it is missing, and is bound by no access rule.
    void SetValue(uint16_t index, uint8_t subindex, Bytes value);
    void Add(Object object);
    // Every SDO access to the entry is aborted with the code; 0 ends that.
    void AbortWith(uint16_t index, uint8_t subindex, uint32_t code);

    // For the firmware. Entries never move. Each access gives an abort code, or 0.
    Object* Find(uint16_t index, uint8_t subindex);
    std::vector<uint16_t> Indexes() const;
    uint8_t HighestSubindex(uint16_t index) const;
    uint32_t CheckAccess(uint16_t index, uint8_t subindex, bool complete);
    uint32_t Read(uint16_t index, uint8_t subindex, bool complete, Bytes& value);
    uint32_t Write(uint16_t index, uint8_t subindex, bool complete, View value);
    std::vector<PdoEntry> MappedEntries(size_t syncManager) const;
    void LockMapping(bool locked) { m_mappingLocked = locked; }
    void RestoreDefaults();

private:
    void AddList(uint16_t index, const char* name, const std::vector<Bytes>& items, bool writable);
    void AddPdo(const Pdo& pdo, bool output);
    void Insert(Object object);
    uint32_t CheckWrite(const Object& object, View value, bool complete);
    uint32_t WriteComplete(uint16_t index, uint8_t subindex, View value);

    std::map<uint32_t, Object> m_entries;
    std::map<uint32_t, Bytes> m_defaults;
    std::set<uint16_t> m_ownCounts; // indexes whose subindex 0 is kept up here
    bool m_mappingLocked = false;
};

} // namespace sim
