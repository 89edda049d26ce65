// A slave's outputs and inputs on their way between the sync managers and its wires or its drive.
#pragma once

#include "tests/sim/controller.h"
#include "tests/sim/drive.h"

namespace sim
{

class ProcessData
{
public:
    struct Area
    {
        size_t syncManager;
        Channel channel; // with the size that the mapping gives
        size_t at;       // in the outputs or inputs
    };

    ProcessData(const Device& device, const Layout& layout, Dictionary& dictionary, Controller& controller,
                Drive* drive);

    // Takes over the PDO assignment of the dictionary.
    void Map();
    const std::vector<Area>& Areas() const { return m_areas; }

    // Takes new outputs, if any, and offers the inputs. True when there were new outputs.
    bool Exchange(bool operational);
    void MakeOutputsSafe();

    const Bytes& Received() const { return m_received; }
    const Bytes& Outputs() const { return m_outputs; }
    size_t OutputFrameCount() const { return m_outputFrames; }
    const Bytes& Inputs();
    void SetInputs(View inputs, size_t firstByte);

private:
    // An object of the drive at its place in the outputs or inputs.
    struct Binding
    {
        Bytes* value;
        size_t firstBit;
        size_t bits;
    };

    void DriveWires();

    const Device& m_device;
    const Layout& m_layout;
    Dictionary& m_dictionary;
    Controller& m_controller;
    Drive* m_drive;

    std::vector<Area> m_areas;
    std::vector<Binding> m_outputObjects;
    std::vector<Binding> m_inputObjects;
    Bytes m_received;
    Bytes m_outputs;
    Bytes m_inputs;
    bool m_inputsChanged = true;
    size_t m_outputFrames = 0;
};

} // namespace sim
