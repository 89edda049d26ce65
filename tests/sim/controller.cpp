// Addressing, FMMUs, and the way through the sync managers into memory.
#include "tests/sim/controller.h"

#include <array>

namespace sim
{

// Keeps references to the device and the EEPROM, so both must outlive the controller.
Controller::Controller(const Device& device, size_t memorySize, Eeprom& eeprom, Nanos clockOffset)
    : m_memory(memorySize), m_device(device), m_eeprom(eeprom), m_clockOffset(clockOffset)
{
    m_fmmus.reserve(kFmmus);
}

Controller::Task Controller::Examine(Datagram& datagram) const
{
    // Each slave adds one in passing, and the one that sees 0 is meant: 0xFFFE reaches the third
    // slave as 0. Examine must therefore run once per slave, even where it yields None.
    const auto atPosition = [&] { return datagram.address++ == 0; };
    const auto atStation = [&] { return datagram.address == m_station || datagram.address == m_alias; };
    const auto everywhere = [&](Task task)
    {
        ++datagram.address;
        return task;
    };

    switch (datagram.command)
    {
    case Command::Aprd:
        return atPosition() ? Task::Read : Task::None;
    case Command::Apwr:
        return atPosition() ? Task::Write : Task::None;
    case Command::Aprw:
        return atPosition() ? Task::Swap : Task::None;
    // The addressed slave puts its data into the datagram and the others store what they find
    // there, so those behind it receive its value.
    case Command::Armw:
        return atPosition() ? Task::Read : Task::Write;
    case Command::Fprd:
        return atStation() ? Task::Read : Task::None;
    case Command::Fpwr:
        return atStation() ? Task::Write : Task::None;
    case Command::Fprw:
        return atStation() ? Task::Swap : Task::None;
    case Command::Frmw:
        return atStation() ? Task::Read : Task::Write;
    case Command::Brd:
        return everywhere(Task::Read);
    case Command::Bwr:
        return everywhere(Task::Write);
    case Command::Brw:
        return everywhere(Task::Swap);
    case Command::Lrd:
    case Command::Lwr:
        return Task::Logical;
    case Command::Lrw:
        return m_device.blocksLrw ? Task::None : Task::Logical;
    default:
        return Task::None;
    }
}

// Task::None must not get here, as the last branch would take it for a write.
void Controller::Execute(Task task, Datagram& datagram, std::span<uint8_t> data, Nanos now)
{
    const Command command = datagram.command;
    const bool merge = command == Command::Brd || command == Command::Brw;
    bool read = false;
    bool written = false;

    if (task == Task::Logical)
    {
        // Outputs first: where both directions share logical bits, they get what the master sent.
        for (const Fmmu& fmmu : m_fmmus)
            written |=
                fmmu.writes && command != Command::Lrd && Map(fmmu, datagram.LogicalAddress(), data, true);
        for (const Fmmu& fmmu : m_fmmus)
            read |=
                fmmu.reads && command != Command::Lwr && Map(fmmu, datagram.LogicalAddress(), data, false);
    }
    else if (task == Task::Swap)
    {
        // Read overwrites the data with the old memory, so what arrived is set aside for Write.
        // The data must fit into Frame::kMaxSize bytes.
        std::array<uint8_t, Frame::kMaxSize> arrived;
        std::copy(data.begin(), data.end(), arrived.begin());
        read = Read(datagram.offset, data, merge, now);
        written = Write(datagram.offset, Part(arrived, 0, data.size()), now);
    }
    else if (task == Task::Read)
        read = Read(datagram.offset, data, merge, now);
    else
        written = Write(datagram.offset, data, now);

    // Swaps and Lrw count 1 for reading and 2 for writing, so 3 when both succeed.
    const int writeCounts = task == Task::Swap || command == Command::Lrw ? 2 : 1;
    datagram.workingCounter += (read ? 1 : 0) + (written ? writeCounts : 0);
}

// Calls move(first, end) for each stretch of the range that is open to the master.
template <class Move>
bool Controller::Access(size_t start, size_t end, bool write, Move move)
{
    // Read and Write handle the registers themselves. Map relies on this alone, so FMMUs reach
    // nothing below 0x0F00.
    start = std::max<size_t>(start, reg::kDigitalOutputs);
    end = std::min(end, m_memory.size());
    bool moved = false;
    while (start < end)
    {
        // Each round finds a stretch under one rule: the lowest-numbered area that holds start
        // becomes the guard, and the nearest border ends it. With one area at 0x1000 to 0x107F,
        // the range 0x0FF0 to 0x108F splits into 16 free, 128 guarded and 16 free bytes. A refused
        // stretch is skipped and the rest still moves.
        size_t stop = end;
        size_t guard = kSyncManagers;
        for (size_t number = 0; number < m_syncManagersInUse && guard == kSyncManagers; ++number)
        {
            const SyncManager& area = m_syncManagers[number];
            if (area.end <= start || area.end == area.start)
                continue;
            guard = area.start <= start ? number : guard;
            stop = std::min(stop, area.start <= start ? area.end : area.start);
        }
        if (guard == kSyncManagers || Admit(guard, start, stop, write))
        {
            move(start, stop);
            moved = true;
        }
        start = stop;
    }
    return moved;
}

bool Controller::Admit(size_t syncManager, size_t start, size_t end, bool write)
{
    SyncManager& area = m_syncManagers[syncManager];
    // A mailbox is written only while empty and read only while full; other areas ignore the fill
    // state.
    if (area.shut || area.masterWrites != write || (area.isMailbox && area.full == write))
        return false;
    if (start != area.start && !area.entered)
        return false;

    // An area stays entered until its last byte is touched, which may take several datagrams.
    // Writing the first 10 bytes of an empty 128-byte mailbox doesn't fill it; a later write that
    // ends at its last byte does.
    area.entered = end != area.end;
    if (end == area.end)
        SetFull(syncManager, write);
    return true;
}

bool Controller::Read(size_t address, std::span<uint8_t> data, bool merge, Nanos now)
{
    const auto move = [&](size_t first, size_t end)
    {
        for (size_t at = first; at < end; ++at)
            data[at - address] = m_memory[at] | (merge ? data[at - address] : 0);
    };

    const size_t end = address + data.size();
    const size_t registersEnd = std::min<size_t>(end, reg::kDigitalOutputs);
    // Without a clock, a read that lies wholly within 0x0900 to 0x09FF finds nothing; one that
    // reaches beyond is served in full.
    const bool absent = !m_device.hasDc && address >= reg::kReceiveTimes && end <= reg::kClockEnd;
    const bool readsRegisters = address < registersEnd && !absent;
    if (readsRegisters)
    {
        RefreshRegisters(now);
        move(address, registersEnd);
    }
    // Access stands first so that it runs even when registers were read.
    return Access(address, end, false, move) || readsRegisters;
}

bool Controller::Write(size_t address, View data, Nanos now)
{
    const auto move = [&](size_t first, size_t end)
    { std::copy_n(&data[first - address], end - first, &m_memory[first]); };

    // Four bytes at 0x0EFE are split: two go to WriteRegisters, and two through Access.
    const bool wroteRegisters = address < reg::kDigitalOutputs &&
                                WriteRegisters(address, Part(data, 0, reg::kDigitalOutputs - address), now);
    return Access(address, address + data.size(), true, move) || wroteRegisters;
}

bool Controller::Map(const Fmmu& fmmu, uint32_t logicalAddress, std::span<uint8_t> data, bool write)
{
    // A 32-bit address times 8 needs 35 bits.
    const uint64_t dataBit = uint64_t{logicalAddress} * 8;
    const uint64_t firstBit = std::max(fmmu.firstBit, dataBit);
    const uint64_t endBit = std::min(fmmu.endBit, dataBit + data.size() * 8);
    if (firstBit >= endBit)
        return false;

    // If logical bits 4 to 11 map to bit 0 of byte 0x1000, a one-byte datagram at logical address
    // 1 covers bits 8 to 15. They share bits 8 to 11, so data bits 0 to 3 meet bits 4 to 7 of that
    // byte.
    const size_t physicalBit = fmmu.physicalBit + (firstBit - fmmu.firstBit);
    const size_t physicalEnd = physicalBit + (endBit - firstBit);
    const auto move = [&](size_t first, size_t end)
    {
        // Access deals in whole bytes, so the stretch is cut back to the mapped bits, and
        // neighbours in a shared byte stay as they are.
        const size_t from = std::max(first * 8, physicalBit);
        const size_t count = std::min(end * 8, physicalEnd) - from;
        const size_t inData = (firstBit - dataBit) + (from - physicalBit);
        if (write)
            CopyBits(m_memory, from, data, inData, count);
        else
            CopyBits(data, inData, m_memory, from, count);
    };
    return Access(physicalBit / 8, (physicalEnd + 7) / 8, write, move);
}

} // namespace sim
