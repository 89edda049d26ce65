/*
 * Carries outputs from the sync manager buffers to the wires and the drive, and inputs back. Map
 * must run first, since it lays out the areas and sizes the byte arrays that the rest works on.
 * Exchange then does one round. Whatever alters the inputs sets m_inputsChanged, and Exchange
 * writes them to the buffers only when it is set.
 */
#include "tests/sim/process_data.h"

#include <stdexcept>

namespace sim
{

ProcessData::ProcessData(const Device& device, const Layout& layout, Dictionary& dictionary,
                         Controller& controller, Drive* drive)
    : m_device(device), m_layout(layout), m_dictionary(dictionary), m_controller(controller), m_drive(drive)
{
}

void ProcessData::Map()
{
    m_areas.clear();
    m_outputObjects.clear();
    m_inputObjects.clear();
    size_t outputSize = 0;
    size_t inputSize = 0;
    for (size_t number = 0; number < m_layout.channels.size(); ++number)
    {
        // A copy, so that the size set below leaves the layout as it was.
        Channel channel = m_layout.channels[number];
        if (channel.use != Use::Outputs && channel.use != Use::Inputs)
            continue;
        size_t& size = channel.use == Use::Outputs ? outputSize : inputSize;
        auto& objects = channel.use == Use::Outputs ? m_outputObjects : m_inputObjects;

        size_t bits = 0;
        for (const PdoEntry& entry : m_dictionary.MappedEntries(number))
        {
            Object* object = m_dictionary.Find(entry.index, entry.subindex);
            // Entries without an object still take up their bits. The binding points into the
            // dictionary, so the object must stay in place until the next Map.
            if (m_drive != nullptr && object != nullptr)
                objects.push_back({&object->value, size * 8 + bits, entry.bits});
            bits += entry.bits;
        }
        // Rounding up makes each area start on a whole byte: 12 bits take 2 bytes, and the next
        // area starts at byte 2.
        channel.size = (bits + 7) / 8;
        m_areas.push_back({number, channel, size});
        size += channel.size;
    }

    m_received.assign(outputSize, 0);
    m_outputs.assign(outputSize, 0);
    // Unlike the outputs, inputs keep their values as far as the new size allows.
    m_inputs.resize(inputSize);
    m_inputsChanged = true;
    if (m_drive != nullptr)
        m_drive->Publish();
}

bool ProcessData::Exchange(bool operational)
{
    bool arrived = false;
    for (const Area& area : m_areas)
    {
        if (area.channel.use != Use::Outputs || !m_controller.IsFull(area.syncManager))
            continue;
        m_controller.SetFull(area.syncManager, false);
        CopyBits(m_received, area.at * 8, m_controller.Buffer(area.channel), 0, area.channel.size * 8);
        arrived = true;
    }
    // Counts once per call, however many areas were full.
    m_outputFrames += arrived ? 1 : 0;

    // In other states the data are taken and show in Received, but go no further.
    if (arrived && operational)
    {
        m_outputs = m_received;
        DriveWires();
        for (const Binding& object : m_outputObjects)
            CopyBits(*object.value, 0, m_outputs, object.firstBit, object.bits);
        if (m_drive != nullptr)
            m_drive->Cycle();
    }

    // Has to come before the flag is tested, since news from the drive sets it.
    const Bytes& inputs = Inputs();
    if (!std::exchange(m_inputsChanged, false))
        return arrived;
    for (const Area& area : m_areas)
    {
        if (area.channel.use == Use::Inputs)
            CopyBits(m_controller.Buffer(area.channel), 0, inputs, area.at * 8, area.channel.size * 8);
    }
    return arrived;
}

void ProcessData::MakeOutputsSafe()
{
    // m_received keeps what the master sent last.
    std::fill(m_outputs.begin(), m_outputs.end(), 0);
    DriveWires();
    if (m_drive != nullptr)
        m_drive->SwitchOff();
}

const Bytes& ProcessData::Inputs()
{
    if (m_drive != nullptr && m_drive->TakeNews())
    {
        for (const Binding& object : m_inputObjects)
            CopyBits(m_inputs, object.firstBit, *object.value, 0, object.bits);
        m_inputsChanged = true;
    }
    return m_inputs;
}

void ProcessData::SetInputs(View inputs, size_t firstByte)
{
    // The check is against the mapped size, so before the first Map only an empty write at byte 0
    // passes.
    if (firstByte + inputs.size() > m_inputs.size())
        throw std::out_of_range("the slave has fewer inputs");
    CopyBits(m_inputs, firstByte * 8, inputs, 0, inputs.size() * 8);
    m_inputsChanged = true;
}

void ProcessData::DriveWires()
{
    for (const Wire& wire : m_device.wires)
        CopyBits(m_inputs, wire.inputBit, m_outputs, wire.outputBit, wire.bits);
    m_inputsChanged = true;
}

} // namespace sim
