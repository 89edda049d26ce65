// The cables of a segment, and the way that a frame takes along them.
#include "tests/sim/firmware.h"
#include "tests/sim/segment.h"

#include <stdexcept>

namespace sim
{
namespace
{

// A frame that has come in by a port is offered to these in turn: 0, 3, 1, 2 and 0 again.
constexpr std::array<int, 4> kNextPort{3, 2, 0, 1};
constexpr int kRingPort = 1;

// No two slaves' clocks agree by themselves.
constexpr Nanos kClockSpread{1'234'567};

} // namespace

Slave& Segment::Add(const Device& device, size_t count)
{
    const auto lock = Lock();
    for (size_t added = 0; added < count; ++added)
    {
        const bool asDescribed = added == 0 && device.parent != 0;
        const size_t parent = asDescribed ? device.parent : m_nodes.size();
        const int port = added == 0 ? device.parentPort : 1;
        const size_t position = m_nodes.size() + 1;
        if (parent != 0 &&
            (port == 0 || std::exchange(m_nodes.at(parent - 1)->children.at(port), position) != 0))
            throw std::logic_error("the parent's port is taken");
        m_nodes.emplace_back(
            new Node{{device, m_shared, kClockSpread * position}, parent, port, device.cable});
    }
    m_shared.rewired = true;
    return (*this)[m_nodes.size()];
}

size_t Segment::Size() const
{
    const auto lock = Lock();
    return m_nodes.size();
}

Slave& Segment::operator[](size_t position)
{
    const auto lock = Lock();
    return m_nodes.at(position - 1)->slave;
}

Nanos Segment::DelayTo(size_t position)
{
    const auto lock = Lock();
    Rewire();
    return (*this)[position].m_firmware->controller.Ports()[0].value_or(Nanos{});
}

void Segment::Attach(End end, Receiver* receiver)
{
    const auto lock = Lock();
    m_receivers[static_cast<size_t>(end)] = receiver;
    m_shared.rewired = true;
}

bool Segment::HasLink(size_t position, int port) const
{
    const Node& node = *m_nodes[position - 1];
    const bool nearAttached = m_receivers[static_cast<size_t>(End::Near)] != nullptr;
    const bool farAttached = m_receivers[static_cast<size_t>(End::Far)] != nullptr;
    if (!node.slave.m_powered)
        return false;
    if (port == 0 && node.parent == 0)
        return node.slave.m_plugged && (nearAttached || !farAttached); // hand-made frames need no receiver
    if (port == 0)
        return node.slave.m_plugged && m_nodes[node.parent - 1]->slave.m_powered;
    if (node.children[port] != 0)
        return HasLink(node.children[port], 0);
    return farAttached && position == m_nodes.size() && port == kRingPort;
}

void Segment::Rewire()
{
    m_shared.rewired = false;
    for (size_t position = 1; position <= m_nodes.size(); ++position)
    {
        for (int port = 0; port < 4; ++port)
            m_nodes[position - 1]->ports[port] =
                HasLink(position, port) ? std::optional(Nanos{}) : std::nullopt;
    }
    Trace(End::Far);
    Trace(End::Near);
    for (const auto& node : m_nodes)
        node->slave.m_firmware->controller.SetPorts(node->ports);
}

// Follows a frame from port to port. A slave processes it on the way from port 0 to port 3, and a port
// without a link turns it round as though it had just come in there.
void Segment::Trace(End entry)
{
    Route& route = m_routes[static_cast<size_t>(entry)];
    route.slaves.clear();
    route.exit.reset();
    route.turnsAtClosedPort0 = false;

    size_t position = entry == End::Near ? 1 : m_nodes.size();
    int port = entry == End::Near ? 0 : kRingPort;
    if (m_nodes.empty() || !HasLink(position, port))
        return;

    for (Nanos time{}; !route.exit;)
    {
        Node& node = *m_nodes[position - 1];
        if (node.ports[port])
            node.ports[port] = time;
        if (port == 0)
        {
            route.slaves.push_back(&node.slave);
            route.turnsAtClosedPort0 |= !node.ports[0];
        }

        port = kNextPort[port];
        if (!node.ports[port])
            continue;
        position = port == 0 ? node.parent : node.children[port];
        if (position == 0)
            route.exit = port == 0 ? End::Near : End::Far;
        else
            time += port == 0 ? node.cable : m_nodes[position - 1]->cable;
        port = port == 0 ? node.parentPort : 0;
    }
}

} // namespace sim
