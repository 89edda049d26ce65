// Slaves and the cables between them.
#pragma once

#include "tests/sim/faults.h"
#include "tests/sim/slave.h"

#include <array>
#include <list>

namespace sim
{

// Near is port 0 of the first slave. Far is port 1 of the last, which closes a ring for redundancy.
enum class End
{
    Near,
    Far
};

// What is plugged into an end.
class Receiver
{
public:
    virtual void Deliver(View frame, Nanos delay) = 0;

protected:
    ~Receiver() = default;
};

struct Exchange
{
    Frame request;
    Frame answer; // no bytes when none came back
};

class Segment
{
public:
    Segment();
    Segment(std::initializer_list<Device> devices);
    explicit Segment(const std::vector<Device>& devices);
    Segment(const Segment&) = delete;
    Segment& operator=(const Segment&) = delete;

    // Gives the last of the slaves added.
    Slave& Add(const Device& device, size_t count = 1);
    size_t Size() const;
    // From 1, in the order added.
    Slave& operator[](size_t position);

    // The true time that a frame takes from the first slave to this one.
    Nanos DelayTo(size_t position);

    // Process-data watchdogs, 100 ms unless the master says otherwise, run in virtual time. In real time
    // they are off until asked for, since the machine may stall.
    void EnableWatchdogs(bool enabled);

    // Faults add up; each picks its frames on its own.
    void Inject(Fault fault, Trigger trigger = {});
    void ClearFaults();
    size_t FaultsStruck() const;

    size_t FrameCount() const;
    size_t ProcessDataFrameCount() const;
    // Frames whose lengths did not add up. They get no answer.
    size_t MalformedFrameCount() const;

    // Forgets the log so far and keeps the frames that pass the filter from now on.
    void StartLog(FrameFilter filter = {});
    std::vector<Exchange> Log() const;

    // Called for every frame, once the slaves have acted on it.
    void OnFrame(std::function<void(const Exchange&)> hook);

    // For the fronts. Send gives the answer to the receiver at the end where it comes out, padded to 60
    // bytes.
    void Attach(End end, Receiver* receiver);
    void Send(End end, View frame);

    // A hand-made frame in at the near end, and its answer.
    Frame Ask(View frame);

private:
    struct Node
    {
        Slave slave;
        size_t parent;
        int parentPort;
        Nanos cable;
        std::array<size_t, 4> children{};
        PortTimes ports{};
    };

    // The way of a frame that enters at one end.
    struct Route
    {
        std::vector<Slave*> slaves; // those that process it
        std::optional<End> exit;    // none without a link at the entry
        bool turnsAtClosedPort0 = false;
    };

    bool HasLink(size_t position, int port) const;
    void Trace(End entry);
    void Rewire();
    bool Pass(const Route& route);
    void Answer(End exit);
    void Report();

    std::vector<std::unique_ptr<Node>> m_nodes;
    std::array<Receiver*, 2> m_receivers{};
    std::array<Route, 2> m_routes;
    SharedState m_shared;

    std::list<ArmedFault> m_faults;
    size_t m_faultsStruck = 0;
    size_t m_frames = 0;
    size_t m_processDataFrames = 0;
    size_t m_malformedFrames = 0;
    FrameFilter m_logFilter;
    std::vector<Exchange> m_log;
    std::shared_ptr<std::function<void(const Exchange&)>> m_hook; // outlives a call that replaces it

    // Kept from frame to frame for their storage.
    Exchange m_current;
    Fate m_fate;
    std::vector<Datagram> m_datagrams;
};

} // namespace sim
