// One simulated slave in PRE-OP, for the tests of the mailbox and its protocols.
#pragma once

#include "stack/al_state.h"
#include "stack/coe_sdo.h"
#include "stack/config.h"
#include "stack/errors.h"
#include "tests/sim/sim.h"
#include "tests/support/console.h"

#include <gmock/gmock.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ravo::test
{

using Lines = std::vector<std::string>;

// Bytes that do not repeat within any mailbox, so that a misplaced piece shows.
inline sim::Bytes Pattern(size_t size, size_t seed = 0)
{
    sim::Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + i / 251 + seed * 13 + 1);
    return bytes;
}

// Empties the error ring. The lines come without their time and their line end.
inline Lines TakeErrors()
{
    Lines lines;
    while (ec_error_pending())
    {
        const std::string line = ec_error_to_string().c_str();
        const size_t start = line.find(' ', line.find('.')) + 1;
        lines.push_back(line.substr(start, line.size() - start - 1));
    }
    return lines;
}

inline sim::Bytes CoeMessage(uint8_t service, const sim::Bytes& body)
{
    return sim::Message(sim::MailboxType::Coe, sim::Join({{0, static_cast<uint8_t>(service << 4)}, body}));
}

class MailboxTest : public testing::Test
{
protected:
    static constexpr int32_t kTimeout = 100'000;
    static constexpr uint16_t kNumber = 0x2000; // 32 bits
    static constexpr uint16_t kString = 0x2001; // of any length

    ~MailboxTest() override { ec_shutdown(); }

    static sim::Device Module(uint16_t writeMailbox = 128, uint16_t readMailbox = 128)
    {
        sim::Device device = sim::FirmwareModule().WithMailbox(sim::kSoe).WithCompleteAccess();
        device.writeMailboxSize = writeMailbox;
        device.readMailboxSize = readMailbox;
        device.idns = {{.number = 47, .value = {1, 2, 3, 4}},
                       {.number = 142, .value = {0, 0, 0, 0}, .isList = true}};
        return device;
    }

    // Replaces whatever slave there was.
    sim::Slave& Start(const sim::Device& device = Module())
    {
        if (m_segment.Size() == 0)
            m_segment.Add(device);
        else
            Slave().Replace(device);
        EXPECT_TRUE(ec_init("sim0"));
        EXPECT_EQ(ec_config_init(false), 1);
        EXPECT_EQ(ec_wait_state(1, kAlPreOp, kTimeoutState), kAlPreOp);
        TakeErrors();
        m_console.Take();
        return Slave();
    }

    sim::Slave& Slave() { return m_segment[1]; }

    static std::optional<sim::Bytes> Upload(uint16_t index, uint8_t subindex = 0, size_t room = 4096,
                                            bool completeAccess = false)
    {
        sim::Bytes data(room);
        size_t size = 0;
        if (ec_sdo_upload(1, index, subindex, completeAccess, data, size, kTimeout) <= 0)
            return std::nullopt;
        data.resize(size);
        return data;
    }

    static bool Download(uint16_t index, const sim::Bytes& data, uint8_t subindex = 0)
    {
        return ec_sdo_download(1, index, subindex, false, data, kTimeout) > 0;
    }

    // One byte of every request since the last call.
    sim::Bytes TakeRequestBytes(size_t offset)
    {
        sim::Bytes bytes;
        for (const sim::Bytes& request : Slave().Mailbox().Requests())
            bytes.push_back(request.at(offset));
        Slave().Mailbox().ClearRequests();
        return bytes;
    }

    // Lets a test alter the slave's own answers to one coming request.
    void EditAnswers(size_t skip, std::function<void(sim::Messages&)> edit)
    {
        Slave().Mailbox().SetScript(
            [seen = std::make_shared<size_t>(), skip, edit = std::move(edit)](const sim::Bytes&,
                                                                              sim::Messages& answers)
            {
                if ((*seen)++ == skip)
                    edit(answers);
            });
    }

    static sim::FrameFilter MailboxRead()
    {
        return sim::Is(sim::Command::Fprd, ec_slave_table[1].mbx_read_offset);
    }
    static sim::FrameFilter MailboxWrite()
    {
        return sim::Is(sim::Command::Fpwr, ec_slave_table[1].mbx_write_offset);
    }

    Console m_console;
    sim::Segment m_segment;
    sim::Adapter m_adapter{"sim0", m_segment};
};

} // namespace ravo::test
