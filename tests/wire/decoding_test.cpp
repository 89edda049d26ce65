// The stack's frames, as a decoder that we did not write reads them. Runs under scripts/with-segment against
// the demo segment (slaves 1 to 6), a module with CoE and FoE (7) and an SoE drive (8).
#include "stack/al_state.h"
#include "stack/coe_sdo.h"
#include "stack/config.h"
#include "stack/datagram.h"
#include "stack/dc.h"
#include "stack/foe.h"
#include "stack/mapping.h"
#include "stack/process_data.h"
#include "stack/registers.h"
#include "stack/soe.h"
#include "tests/support/child_process.h"

#include <gmock/gmock.h>
#include <pcap/pcap.h>

#include <algorithm>
#include <filesystem>
#include <iomanip>
#include <memory>
#include <mutex>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

namespace ravo::test
{
namespace
{

using Lines = std::vector<std::string>;

constexpr const char* kAdapter = "ecat0";
constexpr uint16_t kModule = 7;
constexpr uint16_t kSoeDrive = 8;
constexpr int32_t kTimeout = 2'000'000;

// Records both directions in a handle of its own, which listens from the moment it is made: there is no
// capturing process whose start could be missed.
class Recorder
{
public:
    Recorder()
    {
        // More than a full Ethernet frame of 1514 bytes, so no frame is cut. Options like these
        // take effect only if they are set before the handle is activated.
        pcap_set_snaplen(m_handle.get(), 1600);
        // Nothing is read until Save, so these 32 MiB have to hold the traffic of the whole test.
        pcap_set_buffer_size(m_handle.get(), 32 << 20);
        // Frames are handed over as they arrive, so Save need not wait for a buffer to fill before
        // it sees the last one.
        pcap_set_immediate_mode(m_handle.get(), 1);
        EXPECT_EQ(pcap_activate(m_handle.get()), 0) << pcap_geterr(m_handle.get());
    }

    // Sends a frame that nothing else sends, and writes all before it to the file.
    void Save(const std::string& path)
    {
        // The marker is known by its register address, which follows 14 bytes of Ethernet header,
        // 2 of EtherCAT header, and the datagram's command, index and adp (1 + 1 + 2): offset 20.
        constexpr uint16_t kUserRam = 0x0F80;
        constexpr size_t kRegisterAt = 20;
        uint8_t unused = 0;
        ASSERT_GT(ec_dgram_brd(0, kUserRam, BytesOf(unused), kTimeout), 0);

        // Closing the dumper on return flushes the file, so it is complete when Decode opens it.
        const std::unique_ptr<pcap_dumper_t, decltype(&pcap_dump_close)> file(
            pcap_dump_open(m_handle.get(), path.c_str()), pcap_dump_close);
        ASSERT_TRUE(file);
        for (;;)
        {
            pcap_stat counts{};
            ASSERT_EQ(pcap_stats(m_handle.get(), &counts), 0);
            // A dropped frame would look like one that the stack failed to send, so a loss ends
            // the test here with its true cause.
            ASSERT_EQ(counts.ps_drop, 0U);
            pcap_pkthdr* header = nullptr;
            const uint8_t* frame = nullptr;
            ASSERT_EQ(pcap_next_ex(m_handle.get(), &header, &frame), 1);
            // The first copy of the marker ends the loop and is not written to the file.
            if (LoadLe<uint16_t>({frame, header->caplen}, kRegisterAt) == kUserRam)
                return;
            pcap_dump(reinterpret_cast<uint8_t*>(file.get()), header, frame);
        }
    }

private:
    // Has to stand before m_handle, whose initialiser passes this buffer to pcap_create: members
    // are initialised in the order of their declaration.
    std::array<char, PCAP_ERRBUF_SIZE> m_error{};
    std::unique_ptr<pcap_t, decltype(&pcap_close)> m_handle{pcap_create(kAdapter, m_error.data()),
                                                            pcap_close};
};

// Takes the eight slaves from the scan to Op. Each step rests on the one before it, and callers
// wrap the call in ASSERT_NO_FATAL_FAILURE because a failed assertion here only leaves this
// function.
void BringUp()
{
    // Static, because process data is still exchanged after this function has returned.
    static std::array<uint8_t, 4096> map;
    ASSERT_EQ(ec_config_init(false), 8);
    ASSERT_GT(ec_config_map_group(map, 0), 0);
    ASSERT_TRUE(ec_dc_configure());
    ASSERT_EQ(ec_wait_state(0, kAlSafeOp, kTimeout), kAlSafeOp);
    // One exchange comes before the request for Op, since a slave may refuse that state until it
    // has received valid outputs.
    ec_send_processdata();
    ASSERT_GT(ec_receive_processdata(kTimeout), 0);
    // Slave 0 stands for all of them: the request is expected as one broadcast that eight slaves
    // count.
    ec_request_state(0, kAlOp);
    ASSERT_EQ(ec_wait_state(0, kAlOp, kTimeout), kAlOp);
    ASSERT_EQ(ec_read_all_states(), kAlOp);
}

void UseServices()
{
    // Each byte equals its own offset, so a piece of the transfer can be named by its first and
    // last offset, as Hex does.
    std::vector<uint8_t> data(250);
    std::iota(data.begin(), data.end(), 0);
    std::vector<uint8_t> room(data.size());
    size_t size = 0;
    const uint32_t number = 0x11223344;

    // Four bytes fit into the SDO header itself, so this transfer is done with a single request
    // that carries the value.
    ASSERT_GT(ec_sdo_download(kModule, 0x2000, 0, false, BytesOf(number), kTimeout), 0);
    ASSERT_GT(ec_sdo_upload(kModule, 0x2000, 0, false, room, size, kTimeout), 0);
    // The module's mailbox holds 128 bytes. The first request spends 16 on headers and carries 112
    // bytes (0 to 111); a segment spends 9 and carries 119 (112 to 230); the last one takes the
    // remaining 19 (231 to 249).
    ASSERT_GT(ec_sdo_download(kModule, 0x2001, 0, false, data, kTimeout), 0);
    ASSERT_GT(ec_sdo_upload(kModule, 0x2001, 0, false, room, size, kTimeout), 0);
    // This one has to fail: the module is expected to answer with an abort code, and the result is
    // then 0.
    ASSERT_EQ(ec_sdo_upload(kModule, 0x2345, 6, false, room, size, kTimeout), 0);

    // Headers take 12 of the mailbox's 128 bytes, so a packet holds 116: the 120 bytes need two
    // packets, and reading them back needs two acknowledgements.
    ASSERT_GT(ec_foe_write(kModule, "app.bin", 0, ConstBytes(data).first(120), kTimeout), 0);
    ASSERT_GT(ec_foe_read(kModule, "app.bin", 0, room, size, kTimeout), 0);

    // The 246 bytes of the list and these two lengths of 2 bytes fill the 250 exactly.
    StoreLe<uint16_t>(data, 0, 246); // a list: its current and its greatest length
    StoreLe<uint16_t>(data, 2, 246);
    // A fragment carries 128 - 10 = 118 bytes, so the 250 go out as 118, 118 and 14. The fragments
    // count down 2, 1, and the last names the IDN instead (142 is 0x008e).
    ASSERT_GT(ec_soe_write(kSoeDrive, 0, kSoeValue, 142, data, kTimeout), 0);
    ASSERT_GT(ec_soe_read(kSoeDrive, 0, kSoeAttribute, 47, room, size, kTimeout), 0);
}

// The order matters: expected texts are compared as prefixes, so their fields must stand in this
// order. The two remarks come first, so that a frame with one does not begin with "cmd=".
const Lines kFields = {"_ws.malformed",
                       "_ws.expert.message",
                       "ecat.cmd",
                       "ecat.adp",
                       "ecat.ado",
                       "ecat.lad",
                       "ecat.cnt",
                       "ecat.reg.physaddr",
                       "ecat.reg.alctrl",
                       "ecat.reg.alstatus",
                       "ecat.syncman.start",
                       "ecat.syncman.len",
                       "ecat.fmmu.llen",
                       "ecat.fmmu.pstart",
                       "ecat.fmmu.type",
                       "ecat_mailbox.coe.sdoreq",
                       "ecat_mailbox.coe.sdores",
                       "ecat_mailbox.coe.sdoidx",
                       "ecat_mailbox.coe.sdosub",
                       "ecat_mailbox.coe.sdodata",
                       "ecat_mailbox.coe.sdolength",
                       "ecat_mailbox.coe.sdoccsds.toggle",
                       "ecat_mailbox.coe.sdoccsds.lastseg",
                       "ecat_mailbox.coe.sdoccsus_toggle",
                       "ecat_mailbox.coe.dsoldata",
                       "ecat_mailbox.coe.abortcode",
                       "ecat_mailbox.foe_opmode",
                       "ecat_mailbox.foe_filename",
                       "ecat_mailbox.foe_packetno",
                       "ecat_mailbox.soe_opcode",
                       "ecat_mailbox.soe_header_attribute",
                       "ecat_mailbox.soe_header_value",
                       "ecat_mailbox.soe_idn",
                       "ecat_mailbox.soe_frag",
                       "ecat_mailbox.soe_data"};

// One line for each frame, of the fields that tshark found in it: "cmd=0x05 adp=0x1001 ... ".
Lines Decode(const std::string& path)
{
    // tshark runs without any library that the environment preloads into the test. With -n it
    // prints numbers and looks up no names.
    Lines command{"/usr/bin/env", "-u", "LD_PRELOAD", "tshark", "-n", "-r", path, "-T", "fields"};
    for (const std::string& field : kFields)
        command.insert(command.end(), {"-e", field});

    ChildProcess tshark(command);
    Lines frames;
    // A frame without any of the fields still gives a line of tabs, so an empty line means the end
    // of the output.
    for (std::string line; !(line = tshark.ReadLine()).empty();)
    {
        std::istringstream values(line);
        std::string& frame = frames.emplace_back();
        // An empty column is a field that the frame lacks, and is left out. The name is cut to
        // what follows its last dot: "ecat_mailbox.coe.sdoidx" becomes "sdoidx", but
        // "ecat_mailbox.foe_opmode" becomes "foe_opmode". Several values of one field come in one
        // column, separated by commas.
        for (const std::string& field : kFields)
            if (std::string value; std::getline(values, value, '\t') && !value.empty())
                frame += field.substr(field.rfind('.') + 1) + "=" + value + " ";
    }
    EXPECT_EQ(tshark.Wait(), 0);
    return frames;
}

// The bytes that count from `first` to `last`.
std::string Hex(int first, int last)
{
    // Hex(9, 11) gives "090a0b". The width holds for one output only, so it is set again for each
    // byte.
    std::ostringstream text;
    for (int byte = first; byte <= last; ++byte)
        text << std::hex << std::setw(2) << std::setfill('0') << byte;
    return text.str();
}

// Frames as they came back, in their order. Polls and the like lie between them.
Lines ExpectedFrames()
{
    // Both directions are recorded, and a frame on its way out still has a count of 0, so cnt=1
    // picks the copy that a slave has processed. The addresses 0x1000 and 0x1080 are the two
    // mailbox areas that the start= entry below sets up.
    const std::string toModule = "cmd=0x05 adp=0x1007 ado=0x1000 cnt=1 ";
    const std::string fromModule = "cmd=0x04 adp=0x1007 ado=0x1080 cnt=1 ";
    const std::string toDrive = "cmd=0x05 adp=0x1008 ado=0x1000 cnt=1 ";
    // Each slave adds one to adp in a broadcast or a positional command. The command for slave 1
    // leaves with 0 and returns with 8; the one for slave 8 leaves with -7 and returns with 1.
    return {
        "cmd=0x07 adp=0x0008 ado=0x0000 cnt=8",
        "cmd=0x02 adp=0x0008 ado=0x0010 cnt=1 physaddr=0x1001",
        "cmd=0x02 adp=0x0001 ado=0x0010 cnt=1 physaddr=0x1008",
        "cmd=0x05 adp=0x1007 ado=0x0800 cnt=1 start=0x1000,0x1080 len=0x0080,0x0080",
        "cmd=0x05 adp=0x1007 ado=0x0120 cnt=1 alctrl=0x0012",
        "cmd=0x05 adp=0x1007 ado=0x0810 cnt=1 start=0x1100 len=0x0001",
        "cmd=0x05 adp=0x1007 ado=0x0600 cnt=1 llen=0x0001 pstart=0x1100 type=0x02",
        "cmd=0x05 adp=0x1007 ado=0x0120 cnt=1 alctrl=0x0004",
        "cmd=0x0c,0x0e adp=0x1001 ado=0x0910 lad=0x00000000 cnt=21,8",
        "cmd=0x08 adp=0x0008 ado=0x0120 cnt=8 alctrl=0x0008",
        "cmd=0x07 adp=0x0008 ado=0x0130 cnt=8 alstatus=0x0008",

        toModule + "sdoreq=1 sdoidx=0x2000 sdosub=0x00 sdodata=0x11223344",
        toModule + "sdoreq=2 sdoidx=0x2000 sdosub=0x00",
        fromModule + "sdores=2 sdoidx=0x2000 sdosub=0x00 sdodata=0x11223344",
        toModule + "sdoreq=1 sdoidx=0x2001 sdosub=0x00 sdolength=0x000000fa dsoldata=" + Hex(0, 111),
        toModule + "sdoreq=0 toggle=0 lastseg=0 dsoldata=" + Hex(112, 230),
        toModule + "sdoreq=0 toggle=1 lastseg=1 dsoldata=" + Hex(231, 249),
        toModule + "sdoreq=2 sdoidx=0x2001 sdosub=0x00",
        toModule + "sdoreq=3 sdoccsus_toggle=0",
        toModule + "sdoreq=3 sdoccsus_toggle=1",
        fromModule + "sdores=0 dsoldata=" + Hex(231, 249),
        toModule + "sdoreq=2 sdoidx=0x2345 sdosub=0x06",
        fromModule + "sdoreq=4 abortcode=0x06020000",

        toModule + "foe_opmode=0x02 foe_filename=app.bin",
        toModule + "foe_opmode=0x03 foe_packetno=1",
        toModule + "foe_opmode=0x03 foe_packetno=2",
        toModule + "foe_opmode=0x01 foe_filename=app.bin",
        toModule + "foe_opmode=0x04 foe_packetno=1",
        toModule + "foe_opmode=0x04 foe_packetno=2",

        toDrive + "soe_opcode=3 soe_header_attribute=0 soe_header_value=1 soe_frag=0x0002",
        toDrive + "soe_opcode=3 soe_header_attribute=0 soe_header_value=1 soe_frag=0x0001 soe_data=" +
            Hex(118, 235),
        toDrive +
            "soe_opcode=3 soe_header_attribute=0 soe_header_value=1 soe_idn=0x008e soe_data=" + Hex(236, 249),
        toDrive + "soe_opcode=1 soe_header_attribute=1 soe_header_value=0 soe_idn=0x002f",
    };
}

TEST(Wire, TsharkDecodesWhatTheStackMeantToSay)
{
    const std::string capture = std::filesystem::temp_directory_path() / "traffic.pcap";
    // Made before ec_init, so that the very first frame of the scan is recorded.
    Recorder recorder;
    ASSERT_TRUE(ec_init(kAdapter));
    ASSERT_NO_FATAL_FAILURE(BringUp());
    ASSERT_NO_FATAL_FAILURE(UseServices());
    // Has to come before the shutdown, because the marker is sent through the stack.
    ASSERT_NO_FATAL_FAILURE(recorder.Save(capture));
    ec_shutdown();

    // All that tshark may object to is our source address, which no switch ever has to learn.
    Lines frames = Decode(capture);
    for (std::string& frame : frames)
    {
        // The final space is the one that Decode puts after a value. If tshark had a second
        // objection, a comma would stand there, the remark would stay and the check below would
        // fail.
        const std::string remark =
            "message=Source MAC must not be a group address: IEEE 802.3-2002, Section 3.2.3(b) ";
        if (frame.starts_with(remark))
            frame.erase(0, remark.size());
        ASSERT_THAT(frame, testing::StartsWith("cmd="));
    }

    // Each search starts behind the previous match. Frames between two matches are skipped, but an
    // expected frame that came too early is not found.
    auto next = frames.begin();
    for (const std::string& expected : ExpectedFrames())
    {
        // The added space ends the last value, so "foe_packetno=1" does not match a packet 10,
        // while further fields may follow.
        const auto found = std::find_if(
            next, frames.end(), [&](const std::string& frame) { return frame.starts_with(expected + " "); });
        ASSERT_NE(found, frames.end()) << "missing or out of order: " << expected;
        next = found + 1;
    }
}

// The system queues on the cycle's handle only what may answer the process data, however busy the
// services are.
TEST(Wire, TheCyclesHandleIsSparedTheServicesTraffic)
{
    ASSERT_TRUE(ec_init(kAdapter));
    ASSERT_NO_FATAL_FAILURE(BringUp());
    ASSERT_NO_FATAL_FAILURE(UseServices());

    platform::Capture& cycles =
        ec_default_port.side.handles[static_cast<size_t>(EcReader::ProcessData)].capture;
    size_t queued = 0;
    // BringUp has already received the answer to its process data, so whatever is found here
    // slipped in from other traffic.
    while (!cycles.Receive().empty())
        ++queued;
    EXPECT_EQ(queued, 0U);

    // Shows that the handle still takes in the cycle's own answers; a filter that lets nothing
    // through would pass the check above too.
    ec_send_processdata();
    EXPECT_GT(ec_receive_processdata(kTimeout), 0);
    ec_shutdown();
}

// Sends a frame and frees its index at once, so that its answer is still to come.
uint8_t Abandon(EcCommand command, uint16_t adp, uint16_t ado)
{
    EcNicPort& port = ec_default_port;
    const std::optional<uint8_t> index = ec_nic_get_index(port);
    if (!index)
    {
        ADD_FAILURE() << "no index for a frame";
        return 0;
    }
    // The content does not matter, since the frame is sent for its late answer alone.
    uint16_t data = 0;
    EXPECT_TRUE(ec_dgram_setup(port.tx_buf[*index], command, *index, adp, ado, BytesOf(data)));
    EXPECT_TRUE(ec_nic_send(port, *index, EcSide::Primary));
    // From here the index can be given to another frame while the answer to this one is still on
    // its way.
    ec_nic_set_buf_state(port, *index, EcBufState::Empty);
    return *index;
}

// When a frame whose answer the cycle's handle takes in last went unanswered with the index.
platform::TimePoint AbandonedReachingCycleAt(uint8_t index)
{
    // The entries of `use` are shared with the receiving side, so they are read under its lock.
    const std::scoped_lock lock(ec_default_port.rx_lock);
    return ec_default_port.use[index].abandoned_reaching_cycle_at;
}

// The cycle empties its handle before a send only where a late answer could come in there, and the system
// keeps from it the answers to the services' frames.
TEST(Wire, OnlyALateAnswerThatCanReachTheCyclesHandleIsWatchedFor)
{
    ASSERT_TRUE(ec_init(kAdapter));
    ASSERT_NO_FATAL_FAILURE(BringUp());
    const EcHandle& cycles = ec_default_port.side.handles[static_cast<size_t>(EcReader::ProcessData)];
    // Without the filter any answer could reach this handle, and the distinction tested below
    // would not exist.
    ASSERT_TRUE(cycles.filtered);

    const platform::TimePoint before = platform::Clock::now();
    // A read by station address is what services use, and the filter keeps its answer out; the
    // logical read after it uses the address of the process data, so its answer is let in.
    const uint8_t status = Abandon(EcCommand::Fprd, ec_slave_table[1].station_address, kRegAlStatus);
    const uint8_t inputs = Abandon(EcCommand::Lrd, LogicalAdp(0), LogicalAdo(0));
    // The first index keeps an older time, as giving it up was no concern of the cycle; the second
    // was stamped after `before`.
    EXPECT_LT(AbandonedReachingCycleAt(status), before);
    EXPECT_GE(AbandonedReachingCycleAt(inputs), before);
    {
        const std::scoped_lock lock(ec_default_port.rx_lock);
        // The cycle has not read its handle since the frame was given up, so the answer still has
        // to be reckoned with.
        EXPECT_TRUE(ec_nic_may_be_answered_late(ec_default_port.use[inputs], cycles.read_up_to));
    }
    ec_shutdown();
}

} // namespace
} // namespace ravo::test
