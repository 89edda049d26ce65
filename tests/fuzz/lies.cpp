#include "tests/fuzz/lies.h"

#include <cstring>
#include <random>

namespace ravo::test
{
namespace
{

enum class Kind
{
    EepromByte,
    EepromWord,
    EepromNack,

    FrameData,
    FrameWorkingCounter,
    FrameAnywhere,
    FrameFate,
    PowerCycle,

    MessageByte,
    MessageWord,
    MessageSize,
    MessageFate,

    Count
};

Kind KindOf(const Lie& lie)
{
    return static_cast<Kind>(lie.kind % static_cast<int>(Kind::Count));
}

// Mostly once, sometimes for ever: a master must not wait for a slave to tire.
size_t TimesOf(const Lie& lie)
{
    constexpr std::array<size_t, 8> kTimes{1, 1, 1, 2, 4, 40, sim::kAlways, sim::kAlways};
    return kTimes[lie.times % kTimes.size()];
}

size_t SlaveOf(const Lie& lie, size_t slaves)
{
    return 1 + lie.target % slaves;
}

// ---- EEPROMs

// All of a simulated slave's description lies in so many bytes.
constexpr size_t kDescribedBytes = 1024;

void Falsify(sim::Bytes& sii, const Lie& lie)
{
    const size_t at = lie.place % kDescribedBytes;
    if (KindOf(lie) == Kind::EepromByte)
        sim::Put<uint8_t>(sii, at, lie.value);
    else
        sim::Put<uint16_t>(sii, at / 2 * 2, lie.value);

    // With a wrong checksum the slave would not even start.
    constexpr size_t kChecksumAt = 14;
    sii[kChecksumAt] = sim::SiiChecksum(sii);
}

// ---- Frames

// Frames are counted by register, so that a lie keeps its meaning when another changes the traffic before it.
sim::FrameFilter FramesOf(const Lie& lie)
{
    constexpr std::array<std::pair<uint16_t, uint16_t>, 14> kRegisters{{
        {0x0000, 0x0000}, // type, which counts the slaves
        {0x0001, 0x000F}, // features
        {0x0010, 0x0013}, // addresses
        {0x0100, 0x0111}, // data link
        {0x0120, 0x0121}, // AL control
        {0x0130, 0x0141}, // AL status
        {0x0500, 0x0507}, // EEPROM control
        {0x0508, 0x050F}, // EEPROM data
        {0x0600, 0x06FF}, // FMMUs
        {0x0800, 0x0807}, // sync manager of the write mailbox
        {0x0808, 0x087F}, // the other sync managers
        {0x0900, 0x09FF}, // distributed clocks
        {0x1000, 0xFFFF}, // mailboxes
        {0x0000, 0xFFFF},
    }};
    const size_t choice = lie.target % (kRegisters.size() + 2);
    if (choice >= kRegisters.size())
        return sim::IsProcessData;
    return [range = kRegisters[choice]](const sim::Frame& frame)
    {
        const sim::Datagram first = frame.First();
        return !first.IsLogical() && first.offset >= range.first && first.offset <= range.second;
    };
}

void Falsify(sim::Frame& answer, const Lie& lie)
{
    const std::vector<sim::Datagram> datagrams = answer.Datagrams();
    if (datagrams.empty() || KindOf(lie) == Kind::FrameAnywhere)
        return sim::Put(answer.bytes, lie.place % (answer.bytes.size() + 1), lie.value);

    const sim::Datagram& datagram = datagrams[(lie.place >> 8) % datagrams.size()];
    const size_t dataAt = datagram.at + sim::Datagram::kHeaderSize;
    const auto data = std::span(answer.bytes).subspan(dataAt, datagram.data.size());
    if (KindOf(lie) == Kind::FrameWorkingCounter)
        sim::Put(answer.bytes, dataAt + data.size(), lie.value);
    else if (!data.empty())
        sim::Put(data, (lie.place & 0xFF) % data.size(), lie.value);
}

sim::Fault FateOf(const Lie& lie)
{
    const std::chrono::microseconds time{lie.value};
    const std::array fates{sim::LoseRequest(), sim::LoseAnswer(), sim::Delay(time), sim::Duplicate(time),
                           sim::Truncate(lie.value)};
    return fates[lie.place % fates.size()];
}

sim::Fault FaultOf(const Lie& lie, sim::Segment& segment)
{
    if (KindOf(lie) == Kind::FrameFate)
        return FateOf(lie);
    if (KindOf(lie) == Kind::PowerCycle)
        return sim::Rewrite([&slave = segment[1 + lie.place % segment.Size()]](sim::Bytes&)
                            { slave.PowerCycle(); });
    return sim::Rewrite(
        [lie](sim::Bytes& bytes)
        {
            sim::Frame answer{std::move(bytes)};
            Falsify(answer, lie);
            bytes = std::move(answer.bytes);
        });
}

// ---- Mailbox messages

// The messages of one slave, with the lies about them.
class MailboxLiar
{
public:
    void Add(const Lie& lie) { m_lies.push_back(lie); }

    void operator()(const sim::Bytes&, sim::Messages& answers)
    {
        for (const Lie& lie : m_lies)
        {
            if (m_requests >= lie.skip && m_requests - lie.skip < TimesOf(lie))
                Tell(lie, answers);
        }
        answers.resize(std::min(answers.size(), kMostAnswers));
        m_previous = answers;
        ++m_requests;
    }

private:
    static constexpr size_t kMostAnswers = 300;

    void Tell(const Lie& lie, sim::Messages& answers) const
    {
        if (KindOf(lie) == Kind::MessageFate)
            return ChangeFate(lie, answers);
        if (answers.empty())
            return;

        sim::Bytes& message = answers[(lie.place >> 8) % answers.size()];
        const size_t at = (lie.place & 0xFF) % message.size();
        if (KindOf(lie) == Kind::MessageByte)
            sim::Put<uint8_t>(message, at, lie.value);
        else if (KindOf(lie) == Kind::MessageWord)
            sim::Put(message, at, lie.value);
        else
        {
            const uint16_t size = lie.value % sim::Frame::kMaxSize;
            message.resize(sim::kMailboxHeaderSize + size, lie.place & 0xFF);
            sim::Put(message, 0, size);
        }
    }

    void ChangeFate(const Lie& lie, sim::Messages& answers) const
    {
        const sim::Messages flood =
            answers.empty() ? answers : sim::Messages(lie.value % kMostAnswers, answers.front());
        const std::array<sim::Messages, 4> extras{
            {{sim::Emergency(lie.value)}, {sim::ErrorReply(lie.value)}, m_previous, flood}};
        const sim::Messages& extra = extras[lie.place % extras.size()];
        if (const bool instead = (lie.place & 0x100) != 0; instead)
            answers.clear();
        answers.insert(answers.begin(), extra.begin(), extra.end());
    }

    std::vector<Lie> m_lies;
    sim::Messages m_previous;
    size_t m_requests = 0;
};

// ---- New lies. Small numbers and those at the ends of a range are the likeliest to matter.

uint16_t LikelyNumber(std::minstd_rand& random)
{
    const unsigned bits = random() % 17;
    const auto number = static_cast<uint16_t>(random() % (1U << bits));
    return random() % 8 == 0 ? static_cast<uint16_t>((1U << bits) - 1) : number;
}

Lie NewLie(std::minstd_rand& random)
{
    const auto byte = [&] { return static_cast<uint8_t>(random() >> 8); };
    const auto smallByte = [&] { return static_cast<uint8_t>(byte() >> random() % 9); };
    return {byte(), byte(), smallByte(), byte(), LikelyNumber(random), LikelyNumber(random)};
}

} // namespace

Lies::Lies(sim::View input)
{
    std::ranges::copy(sim::Part(input, 0, m_choices.size()), m_choices.begin());
    for (size_t at = m_choices.size(); at + sizeof(Lie) <= input.size(); at += sizeof(Lie))
        std::memcpy(&m_lies.emplace_back(), &input[at], sizeof(Lie));
}

void Lies::Build(sim::Segment& segment, std::vector<sim::Device> devices) const
{
    for (size_t position = 1; sim::Device & device : devices)
    {
        device.sii = sim::MakeSii(device);
        for (const Lie& lie : m_lies)
        {
            if (KindOf(lie) <= Kind::EepromWord && SlaveOf(lie, devices.size()) == position)
                Falsify(device.sii, lie);
        }
        segment.Add(device);
        ++position;
    }
}

void Lies::Begin(sim::Segment& segment) const
{
    std::map<size_t, std::shared_ptr<MailboxLiar>> liars;
    for (const Lie& lie : m_lies)
    {
        const size_t slave = SlaveOf(lie, segment.Size());
        if (KindOf(lie) >= Kind::MessageByte)
            liars.emplace(slave, std::make_shared<MailboxLiar>()).first->second->Add(lie);
        else if (KindOf(lie) >= Kind::FrameData)
            segment.Inject(FaultOf(lie, segment), {FramesOf(lie), lie.skip, TimesOf(lie)});
        else if (KindOf(lie) == Kind::EepromNack)
            segment[slave].Eeprom().Nack(lie.place % (kDescribedBytes / 2), TimesOf(lie));
    }
    for (const auto& [slave, liar] : liars)
    {
        segment[slave].Mailbox().SetScript([shared = liar](const sim::Bytes& request, sim::Messages& answers)
                                           { (*shared)(request, answers); });
    }
}

} // namespace ravo::test

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

// Left to itself libFuzzer would mostly shift the lies out of step, and a run is too slow to waste.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed)
{
    using namespace ravo::test;
    constexpr size_t kRecord = sizeof(Lie);
    static_assert(sizeof(Lies::Choices) == kRecord);
    if (maxSize < 2 * kRecord)
        return LLVMFuzzerMutate(data, size, maxSize);

    std::minstd_rand random(seed);
    random.discard(1);
    const size_t records = std::max<size_t>(size / kRecord, 1);
    std::fill(data + std::min(size, records * kRecord), data + records * kRecord, 0);
    size = records * kRecord;
    uint8_t* const chosen = data + random() % records * kRecord;

    switch (random() % 8)
    {
    case 0:
        data[random() % kRecord] = static_cast<uint8_t>(random() >> 8);
        return size;
    case 1:
    case 2:
    case 3:
        LLVMFuzzerMutate(chosen, kRecord, kRecord);
        return size;
    case 4:
        return chosen == data ? size : std::copy(chosen + kRecord, data + size, chosen) - data;
    default:
        const Lie lie = NewLie(random);
        const bool hasRoom = size + kRecord <= maxSize;
        std::memcpy(hasRoom ? data + size : chosen, &lie, kRecord);
        return hasRoom ? size + kRecord : size;
    }
}
