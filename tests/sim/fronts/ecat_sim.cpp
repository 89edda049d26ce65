// The wire front: serves a simulated segment on a network interface until it is terminated.
#include "tests/sim/catalog.h"
#include "tests/sim/segment.h"

#include <arpa/inet.h>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sched.h>
#include <sys/socket.h>

namespace
{

constexpr const char* kUsage = R"(usage: ecat-sim [OPTION]... INTERFACE
Prints "ready" and serves an EtherCAT segment: the slaves that the options add, or else the demo segment.
  --demo       a coupler, three I/O modules and two drives
  --drives N   N CiA 402 drives, with station aliases from 1
  --io N       N modules of 8 outputs wired to 8 inputs
  --services   a module with CoE and FoE, and an SoE drive
  --watchdogs  run the process-data watchdogs, which a stall of this machine can trip
)";

constexpr uint16_t kEtherCat = 0x88A4;
constexpr uint32_t kDigitalModuleKind = 26;

// 0 for anything but a number.
uint16_t CountIn(const char* text)
{
    const std::string_view digits = text != nullptr ? text : "";
    uint16_t count = 0;
    // Empty text gives 0, trailing letters as in 12x leave ptr short of the end, and 70000 does
    // not fit, so count keeps its 0.
    return std::from_chars(digits.begin(), digits.end(), count).ptr == digits.end() ? count : 0;
}

void AddDemo(sim::Segment& segment)
{
    for (const sim::Device& device : sim::DemoDevices())
        segment.Add(device);
}

// Builds the segment and gives the interface, or null when the arguments make no sense.
const char* ReadArguments(char** argument, sim::Segment& segment)
{
    const char* interface = nullptr;
    for (; *argument != nullptr; ++argument)
    {
        const std::string_view option = *argument;
        // Options without a number count as 1 and pass the check below. When the number is
        // missing, argument now stands on the closing null; returning at once keeps the loop from
        // stepping past it.
        const uint16_t count = option == "--drives" || option == "--io" ? CountIn(*++argument) : 1;
        if (count == 0)
            return nullptr;

        if (option == "--demo")
            AddDemo(segment);
        else if (option == "--drives")
        {
            // An int, because a uint16_t could never exceed a count of 65535 and the loop would
            // not end.
            for (int alias = 1; alias <= count; ++alias)
                segment.Add(sim::ServoDrive(alias));
        }
        else if (option == "--io")
            segment.Add(sim::MakerModule(kDigitalModuleKind, 8, 8).WithLoopback(), count);
        else if (option == "--services")
        {
            segment.Add(sim::FirmwareModule());
            segment.Add(sim::SoeDrives());
        }
        else if (option == "--watchdogs")
            segment.EnableWatchdogs(true);
        else if (interface == nullptr && !option.starts_with('-'))
            interface = *argument;
        else
            return nullptr;
    }
    // Decided after all options, so that --watchdogs alone still gets the demo slaves.
    if (segment.Size() == 0)
        AddDemo(segment);
    return interface;
}

// A socket bound to one EtherType does not see the frames that it sends.
class Wire final : public sim::Receiver
{
public:
    bool Open(const char* interface)
    {
        sockaddr_ll address{};
        address.sll_family = AF_PACKET;
        address.sll_protocol = htons(kEtherCat);
        address.sll_ifindex = static_cast<int>(if_nametoindex(interface));
        // Protocol 0 keeps the socket deaf until bind names the EtherType and the interface, so no
        // frames of other interfaces queue up before.
        if (address.sll_ifindex == 0 || (m_socket = socket(AF_PACKET, SOCK_RAW, 0)) < 0)
            return false;

        const int on = 1;
        // The result is ignored, since frames also go out through the normal queueing.
        setsockopt(m_socket, SOL_PACKET, PACKET_QDISC_BYPASS, &on, sizeof on);
        return bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }

    // Returns only on an error. A link that is down may come up again.
    void Serve(sim::Segment& segment)
    {
        std::array<uint8_t, sim::Frame::kMaxSize> frame{};
        for (;;)
        {
            // A longer frame is cut to the buffer's size. What the segment gives back goes out
            // through Deliver.
            const ssize_t size = recv(m_socket, frame.data(), frame.size(), 0);
            if (size >= 0)
                segment.Send(sim::End::Near, sim::Part(frame, 0, size));
            else if (errno != EINTR && errno != ENETDOWN)
                return;
        }
    }

    // Sends at once whatever the time given, and a frame that cannot be sent is lost, as on a
    // wire.
    void Deliver(sim::View frame, sim::Nanos) override { send(m_socket, frame.data(), frame.size(), 0); }

private:
    int m_socket = -1;
};

// Hardware never waits for a processor. Where this is not permitted, normal priority has to do.
void AskForRealTime()
{
    const sched_param priority{sched_get_priority_max(SCHED_FIFO)};
    sched_setscheduler(0, SCHED_FIFO, &priority);
}

} // namespace

int main(int, char** arguments)
{
    Wire wire;
    sim::Segment segment;
    const char* interface = ReadArguments(arguments + 1, segment);
    if (interface == nullptr)
    {
        std::fputs(kUsage, stderr);
        return EXIT_FAILURE;
    }

    if (wire.Open(interface))
    {
        AskForRealTime();
        // Attached before Serve, so the first frame already has a way back.
        segment.Attach(sim::End::Near, &wire);
        // Comes after bind, so whoever waits for this word can start sending. The flush is needed
        // because stdout to a pipe is buffered.
        std::puts("ready");
        std::fflush(stdout);
        wire.Serve(segment);
    }
    // Reached when Open fails or Serve gives up; both leave the cause in errno, so no other call
    // may come between.
    std::perror(interface);
    return EXIT_FAILURE;
}
