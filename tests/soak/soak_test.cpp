// A machine at work while one thing after another goes wrong. Each round has one or two mishaps; after it the
// network must come back to OP by itself, and every user checks that nothing was lost.
//
// SOAK_SEED decides the work, the mishaps and the order in which the threads run, so a failure repeats
// exactly. SOAK_ROUNDS is the length.
#include "platform/thread.h"
#include "tests/soak/mishaps.h"
#include "tests/soak/users.h"
#include "tests/support/allocations.h"

#include <list>

namespace ravo::test
{
namespace
{

uint32_t Setting(const char* name, uint32_t fallback)
{
    const char* text = std::getenv(name);
    return text != nullptr ? std::stoul(text) : fallback;
}

std::vector<sim::Device> Devices()
{
    std::vector<sim::Device> devices = sim::DemoDevices();
    devices.push_back(sim::IoModule(8, 8).WithMailbox(sim::kCoe, 32));
    for (sim::Device& device : devices)
    {
        if (device.drive)
            device.drive = {.startPosition = 1'000'000 * device.alias, .jumpLimit = kLargestStep};
        device.objects.push_back({kNumberObject, 0, sim::Le<uint32_t>(0)});
        device.objects.push_back({kStringObject, 0, sim::Text("none"), sim::kOctetString});
    }
    return devices;
}

class Soak : public EngineTest
{
protected:
    Soak()
    {
        Start(Devices());
        users = MakeUsers(machine, dice);
        for (uint32_t axis = 0; axis < kDrives; ++axis)
            users[axis]->Check(); // which makes the drive's outputs the library's own
        ShuffleThreads(seed);
    }

    void Round()
    {
        machine.peerOwnsOutputs = dice.OneIn(2);
        ecGn_SetEngineMode(machine.peerOwnsOutputs ? kDefaultMode : kMirrorOff, nullptr);
        StartUsers();

        std::vector<Mishap> mishaps;
        std::string story;
        do
        {
            platform::SleepFor(dice.UpTo(600ms));
            story += mishaps.emplace_back(BeginMishap(machine, dice)).name + "; ";
        } while (mishaps.size() < 2 && dice.OneIn(2));
        const auto time = dice.OneIn(2) ? 1200ms + dice.UpTo(1s) : dice.UpTo(1s);
        SCOPED_TRACE(story + "for " + std::to_string(time.count()) + " us");
        platform::SleepFor(time);
        for (const Mishap& mishap : mishaps)
            mishap.end();

        EXPECT_TRUE(Eventually([&] { return StaysInOp(); }, 60s)) << States();
        StopUsers();
        Cycles(kMirrorWakeUp);
        for (const auto& user : users)
            user->Check();
        EXPECT_FALSE(HasFailure()) << "A failure on a user's thread comes without this trace.";
    }

    // Without what the simulator keeps for tests to look at.
    size_t HeapInUse()
    {
        for (size_t position = 1; position <= segment.Size(); ++position)
        {
            segment[position].ClearHistories();
            segment[position].Mailbox().ClearRequests();
            segment[position].Coe().ClearDownloads();
            segment[position].Coe().ClearAbortRequests();
        }
        return HeapBytes();
    }

    const uint32_t seed = Setting("SOAK_SEED", 1);
    Dice dice{seed};
    Machine machine{segment, adapter};
    std::vector<std::unique_ptr<User>> users;

private:
    static constexpr int kMirrorWakeUp = 110;

    void StartUsers()
    {
        m_working = true;
        for (const auto& user : users)
        {
            m_threads.emplace_back().Start("user",
                                           [this, &user]
                                           {
                                               do
                                                   user->Work();
                                               while (m_working);
                                           });
        }
    }

    void StopUsers()
    {
        m_working = false;
        m_threads.clear();
    }

    // As the slaves have it and as the library tells it.
    bool IsInOp()
    {
        for (uint16_t slave = 1; slave <= segment.Size(); ++slave)
        {
            if (segment[slave].State() != sim::kOp || ecSlv_GetAlState_A(kNet, slave, nullptr) != RAVO_AL_OP)
                return false;
        }
        return ecNet_GetAlState(kNet, nullptr) == RAVO_AL_OP;
    }

    // A cycle that still waits for a lost frame has yet to show its effects, so cycles must have passed too.
    bool StaysInOp()
    {
        constexpr size_t kCycles = 200;
        const size_t until = segment.ProcessDataFrameCount() + kCycles;
        return Eventually([&] { return !IsInOp() || segment.ProcessDataFrameCount() >= until; }) && IsInOp();
    }

    std::string States()
    {
        std::string text = "states, true/as told:";
        for (uint16_t slave = 1; slave <= segment.Size(); ++slave)
            text += ' ' + std::to_string(segment[slave].State()) + '/' +
                    std::to_string(ecSlv_GetAlState_A(kNet, slave, nullptr));
        return text;
    }

    std::atomic<bool> m_working = false;
    std::list<platform::Thread> m_threads;
};

TEST_F(Soak, TheMachineOutlastsItsMishaps)
{
    constexpr uint32_t kWarmUpRounds = 3;
    constexpr size_t kHeapNoise = 32 * 1024;

    const uint32_t rounds = std::max(Setting("SOAK_ROUNDS", 6), kWarmUpRounds);
    const platform::TimePoint start = VirtualNow();
    size_t settledHeap = 0;
    for (uint32_t round = 1; round <= rounds && !HasFailure(); ++round)
    {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", round " + std::to_string(round));
        Round();
        const size_t heap = HeapInUse();
        if (round <= kWarmUpRounds)
            settledHeap = heap;
        EXPECT_LE(heap, settledHeap + kHeapNoise);
    }
    std::fprintf(stderr,
                 "seed %u: %u rounds, %lld s, %zu frames of which %zu harmed, heap from %zu to %zu bytes\n",
                 seed, rounds, static_cast<long long>((VirtualNow() - start) / 1s), segment.FrameCount(),
                 segment.FaultsStruck(), settledHeap, HeapInUse());
}

} // namespace
} // namespace ravo::test
