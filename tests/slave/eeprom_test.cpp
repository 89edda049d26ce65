/*
 * Tests the engine's EEPROM calls on simulated slaves, from a few bytes up to whole images in
 * files. The main fixture gives two slaves with different read widths the same random image; tests
 * save it, damage it or load another, then compare the file, the simulated EEPROM and the caller's
 * buffer. That buffer starts as 0xEE throughout, so bytes a call left alone can be told.
 * EXPECT_CALL_GIVES takes the expected result first and the error code second.
 */
#include "platform/thread.h"
#include "tests/slave/files.h"
#include "tests/support/engine_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

namespace ravo::test
{
namespace
{

using testing::ContainsRegex;
using testing::Each;
using testing::ElementsAre;
using testing::HasSubstr;

constexpr size_t kImageBytes = 32768;

// Random bytes whose word 0x3E states their size.
sim::Bytes ImageOf(size_t size, uint32_t seed)
{
    sim::Bytes image = Noise(size, seed);
    // The size is stated in units of 1024 bits, less one: 2048 bytes give 2048 / 128 - 1 = 15.
    sim::Put(image, 2 * 0x3E, static_cast<uint16_t>(size / 128 - 1));
    return image;
}

sim::Bytes Padded(sim::Bytes image)
{
    image.resize(kImageBytes);
    return image;
}

// Slave 1 reads four bytes at a time and slave 2 eight. Once they run, their EEPROMs hold `original`.
class Eeprom : public EngineTest
{
protected:
    void SetUp() override
    {
        Start({sim::IoModule(8, 0), sim::IoModule(0, 8).With8ByteEeprom()});
        for (const size_t slave : {1, 2})
            segment[slave].Eeprom().SetImage(original);
        console.Take();
    }

    // Reads the EEPROM into a file, binary for type 1 and Intel HEX for type 2. LoadFile takes 3
    // and 4 for the same formats, hence the `type + 2` in the round trips. Both fill the shared
    // buffer on success.
    uint8_t SaveFile(uint16_t slave, int32_t type, const std::string& path)
    {
        return ecSlv_ReadEeprFile_A(kNet, slave, type, path.c_str(), buffer.data(), &err);
    }

    uint8_t LoadFile(uint16_t slave, int32_t type, const std::string& path)
    {
        return ecSlv_WriteEeprFile_A(kNet, slave, type, path.c_str(), buffer.data(), &err);
    }

    const sim::Bytes original = ImageOf(2048, 1);
    sim::Bytes buffer = sim::Bytes(kImageBytes, 0xEE);
};

TEST_F(Eeprom, ReadsExactlyTheBytesAskedForInEitherWidth)
{
    for (const auto& [slave, commands] : {std::pair{1, 2U}, {2, 1U}})
    {
        const size_t before = segment[slave].Eeprom().ReadCount();
        sim::Bytes bytes(7, 0xEE);
        // Reads take a byte address, and the odd 0x11 is rounded down to 0x10. Six bytes need two
        // commands of four bytes or one of eight; the seventh byte shows that nothing is written
        // past the end. The result is 0 here and in the failing read below, so the error code has
        // to tell them apart.
        EXPECT_CALL_GIVES(ecSlv_ReadEEPR_A(kNet, slave, 0x11, 6, bytes.data(), &err), 0, 0);
        EXPECT_EQ(bytes, sim::Join({sim::Copy(sim::Part(original, 0x10, 6)), {0xEE}}));
        EXPECT_EQ(segment[slave].Eeprom().ReadCount() - before, commands);
        EXPECT_CALL_GIVES(ecSlv_ReadEEPR_A(kNet, slave, 32'704, 64, buffer.data(), &err), 0, 0);
    }

    sim::Bytes bytes(16, 0xEE);
    segment[1].Eeprom().Nack(5);
    EXPECT_CALL_GIVES(ecSlv_ReadEEPR_A(kNet, 1, 0, 16, bytes.data(), &err), 0, -50007);
    EXPECT_THAT(bytes, Each(0xEE));
}

TEST_F(Eeprom, WritesWholeWordsAndStopsAtTheFirstThatFails)
{
    const uint16_t words[] = {0x1111, 0x2222, 0x3333};
    sim::Bytes expected = original;
    EXPECT_CALL_GIVES(ecSlv_WriteEEPR_A(kNet, 2, 0x80, 1, words, &err), 0, 0);
    // Writes take a word address but a length in bytes: word 0x100 is byte 0x200, and 5 bytes make
    // two whole words. The single byte above makes none, so that call returns 0 without an error.
    EXPECT_CALL_GIVES(ecSlv_WriteEEPR_A(kNet, 2, 0x100, 5, words, &err), 1, 0);
    sim::Put(expected, 0x200, 0x22221111U);

    // Word 0x200 goes through before 0x201 fails, and it stays written; the third word is not
    // tried.
    segment[2].Eeprom().NackWrites(0x201);
    EXPECT_CALL_GIVES(ecSlv_WriteEEPR_A(kNet, 2, 0x200, 6, words, &err), 0, -50008);
    sim::Put(expected, 0x400, words[0]);
    EXPECT_EQ(segment[2].Eeprom().Image(), expected);
    EXPECT_EQ(segment[1].Eeprom().Image(), original);
}

TEST_F(Eeprom, ImagesMakeTheRoundTrip)
{
    for (const uint16_t slave : {1, 2})
    {
        for (const int32_t type : {RAVO_EEPROM_SAVE_BINARY, RAVO_EEPROM_SAVE_HEX})
        {
            SCOPED_TRACE(testing::Message() << "slave " << slave << ", type " << type);
            std::fill(buffer.begin(), buffer.end(), 0xEE);
            EXPECT_CALL_GIVES(SaveFile(slave, type, PathOf("image")), 1, 0);
            EXPECT_EQ(buffer, Padded(original));
            // In hex, 2048 bytes are 64 records of 32 bytes. Each has 1 + 8 + 64 + 2 = 75
            // characters and a two-character line end; the closing record has 11 and 2.
            EXPECT_EQ(ContentsOf(PathOf("image")).size(), type == 1 ? 2048U : 64U * 77 + 13);

            // Without other contents in between, a load that wrote nothing would pass.
            segment[slave].Eeprom().SetImage(Noise(2048, 2));
            std::fill(buffer.begin(), buffer.end(), 0xEE);
            EXPECT_CALL_GIVES(LoadFile(slave, type + 2, PathOf("image")), 1, 0);
            EXPECT_EQ(segment[slave].Eeprom().Image(), original);
            EXPECT_EQ(buffer, Padded(original));
        }
    }
}

TEST_F(Eeprom, ReportsOnTheConsoleAndClampsTheStatedSize)
{
    sim::Bytes image(kImageBytes);
    // Each word holds its own address plus 0xA000, so the report shows where a value came from:
    // the vendor ID from words 8 and 9. Word 0x3E then states (0xA03E + 1) * 128 = 5250944 bytes,
    // to be cut to 32768.
    for (size_t word = 0; word < image.size() / 2; ++word)
        sim::Put(image, 2 * word, static_cast<uint16_t>(0xA000 + word));
    segment[2].Eeprom().SetImage(image);
    const std::string identity = " Vendor ID        : A009A008\n Product Code     : A00BA00A\n"
                                 " Revision Number  : A00DA00C\n Serial Number    : A00FA00E\n";

    EXPECT_CALL_GIVES(SaveFile(2, 1, PathOf("image")), 1, 0);
    EXPECT_EQ(ContentsOf(PathOf("image")), image);
    EXPECT_THAT(console.Take(),
                ContainsRegex("Slave 2 data\n PDI Control      : A000\n PDI Config       : A001\n"
                              " Config Alias     : A004\n Checksum         : A007\n" +
                              identity +
                              " Mailbox Protocol : A01C\n Size             : A03E = 32768 bytes\n"
                              " Version          : A03F\n.*\nTotal EEPROM read time :[1-9][0-9]*ms\n"));

    image.resize(500);
    EXPECT_CALL_GIVES(ecSlv_WriteEeprFile_A(kNet, 1, 3, MakeFile("part", image).c_str(), nullptr, &err), 1,
                      0);
    EXPECT_THAT(console.TakeUntimed(), ContainsRegex("Slave 1\n" + identity +
                                                     "Busy\\.\\.\nTotal EEPROM write time :[1-9][0-9]*ms\n"));
}

TEST_F(Eeprom, SrecCatReadsOurHexFilesAndWeReadIts)
{
    const auto convert = [](const char* from, const char* fromType, const char* to, const char* toType)
    {
        const std::string command = "srec_cat " + PathOf(from) + fromType + " -o " + PathOf(to) + toType;
        return std::system(command.c_str());
    };
    EXPECT_CALL_GIVES(SaveFile(1, 2, PathOf("ours.hex")), 1, 0);
    ASSERT_EQ(convert("ours.hex", " -intel", "ours.bin", " -binary"), 0);
    EXPECT_EQ(ContentsOf(PathOf("ours.bin")), original);

    const sim::Bytes other = Noise(2048, 2);
    MakeFile("theirs.bin", other);
    // The start address adds a record without image data, which the load has to pass over.
    ASSERT_EQ(convert("theirs.bin", " -binary", "theirs.hex", " -intel -execution-start-address=0"), 0);
    EXPECT_CALL_GIVES(LoadFile(1, 4, PathOf("theirs.hex")), 1, 0);
    EXPECT_EQ(segment[1].Eeprom().Image(), other);
}

TEST_F(Eeprom, BytesThatAFileDoesNotCoverKeepTheirValues)
{
    sim::Bytes expected = original;
    sim::Bytes handedOver(kImageBytes);
    // Two bytes go to 0x101 and one to 0x10, out of order and without an end record. The EEPROM is
    // written in words, so 0x101 is the upper half of one word and 0x102 the lower half of the
    // next. Their other halves must survive in the slave, while the buffer has zeros there.
    EXPECT_CALL_GIVES(LoadFile(1, 4, MakeFile("gaps", sim::Text(":02010100ABCD84\n:0100100011DE"))), 1, 0);
    for (sim::Bytes* bytes : {&expected, &handedOver})
    {
        sim::Put(*bytes, 0x101, uint16_t{0xCDAB});
        bytes->at(0x10) = 0x11;
    }
    EXPECT_EQ(buffer, handedOver);

    EXPECT_CALL_GIVES(LoadFile(1, 3, MakeFile("odd", {7, 8, 9})), 1, 0);
    std::copy_n(sim::Bytes{7, 8, 9}.begin(), 3, expected.begin());
    EXPECT_EQ(segment[1].Eeprom().Image(), expected);
    EXPECT_EQ(buffer, Padded({7, 8, 9}));
}

TEST_F(Eeprom, AFileThatCannotBeUsedLeavesTheSlaveUntouched)
{
    // Puts a good record first, so that a load that wrote as it parsed would already have changed
    // byte 0 when the bad line turns up.
    const auto hex = [](const char* name, const char* line)
    { return MakeFile(name, sim::Text(std::string(":0100000011EE\n") + line)); };
    // Files that cannot be read or parsed give -50009, images that do not fit give -50008. Address
    // 0x8000 in "beyond" and the last byte of "large" are the first past the 32768 bytes.
    const struct
    {
        int32_t type;
        std::string path;
        int32_t error;
        const char* printed;
    } cases[] = {
        {3, PathOf("missing"), -50009, "Error eeprom file input, abort.\n"},
        {3, PathOf(""), -50009, "Error eeprom file input, abort.\n"},
        {3, MakeFile("empty", {}), -50009, "Error eeprom file input, abort.\n"},
        {4, MakeFile("no data", sim::Text(":00000001FF\n")), -50009, "Error eeprom file input, abort.\n"},
        {4, hex("checksum", ":0100010011EE\n"), -50009, "Invalid checksum.\nError eeprom file input"},
        {4, hex("extended", ":020000040001F9\n"), -50009,
         "Invalid Intel Hex format.\nError eeprom file input"},
        {4, hex("beyond", ":01800000116E\n"), -50008, "Error eeprom write.\n"},
        {3, MakeFile("large", Noise(32'769)), -50008, "Error eeprom write.\n"},
    };
    segment.StartLog(sim::Is(sim::Command::Apwr));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_CALL_GIVES(LoadFile(1, c.type, c.path), 0, c.error);
        EXPECT_THAT(console.Take(), HasSubstr(c.printed));
    }
    EXPECT_TRUE(segment.Log().empty());
    EXPECT_THAT(buffer, Each(0xEE));
}

TEST_F(Eeprom, FailuresAreReportedAndKeepAnExistingFile)
{
    const std::string path = MakeFile("backup", {1, 2, 3});
    // Word 8 fails early, while 0x3FF is the last word of the 2048 bytes, so almost everything has
    // been read by then. In both cases the old backup must survive.
    for (const uint32_t word : {0x08, 0x3FF})
    {
        segment[1].Eeprom().Heal();
        segment[1].Eeprom().Nack(word);
        EXPECT_CALL_GIVES(SaveFile(1, 1, path), 0, -50007);
    }
    std::filesystem::create_directory(PathOf("folder"));
    EXPECT_CALL_GIVES(SaveFile(2, 1, PathOf("folder")), 0, -50009);
    EXPECT_CALL_GIVES(SaveFile(2, 2, PathOf("missing/backup")), 0, -50009);
    EXPECT_THAT(ContentsOf(path), ElementsAre(1, 2, 3));
    for (const auto& entry : std::filesystem::directory_iterator(PathOf("")))
        EXPECT_NE(entry.path().extension(), ".part");

    const sim::Bytes other = Noise(64, 2);
    // Word 10 begins at byte 20. The words before it keep their new contents and nothing is rolled
    // back, so the slave ends up with a mixture.
    segment[2].Eeprom().NackWrites(10);
    EXPECT_CALL_GIVES(LoadFile(2, 3, MakeFile("other", other)), 0, -50008);
    EXPECT_EQ(segment[2].Eeprom().Image(),
              sim::Join({sim::Copy(sim::Part(other, 0, 20)), sim::Copy(sim::Part(original, 20))}));
    EXPECT_THAT(buffer, Each(0xEE));
}

// Whatever name a draft of the image takes, no file of the user's may be the one written and then renamed.
TEST_F(Eeprom, ASaveTouchesNoFileButItsOwn)
{
    std::filesystem::create_directory(PathOf("kept"));
    std::map<std::string, sim::Bytes> kept;
    // Occupies image.part and image.0.part to image.299.part, names that a save might pick for its
    // draft. The exact list of names at the end also catches a draft left behind.
    for (int n = -1; n < 300; ++n)
    {
        const std::string name = n < 0 ? "image.part" : "image." + std::to_string(n) + ".part";
        kept[name] = Noise(10, n + 10);
        MakeFile("kept/" + name, kept[name]);
    }
    for (const int32_t type : {RAVO_EEPROM_SAVE_BINARY, RAVO_EEPROM_SAVE_HEX})
    {
        EXPECT_CALL_GIVES(SaveFile(1, type, PathOf("kept/image")), 1, 0);
        EXPECT_CALL_GIVES(LoadFile(2, type + 2, PathOf("kept/image")), 1, 0);
        EXPECT_EQ(segment[2].Eeprom().Image(), original);
        segment[2].Eeprom().SetImage(Noise(2048, 3));
    }

    std::set<std::string> expected{"image"};
    for (const auto& [name, contents] : kept)
    {
        expected.insert(name);
        EXPECT_EQ(ContentsOf(PathOf("kept/" + name)), contents) << name;
    }
    std::set<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(PathOf("kept")))
        found.insert(entry.path().filename().string());
    EXPECT_EQ(found, expected);
}

TEST_F(Eeprom, TwoThreadsDoNotMixTheirImages)
{
    ShuffleThreads(1);
    // With slave 2 the writes have separate targets and both images must arrive whole. With slave
    // 1 they compete for one EEPROM: either image may win, but not a mixture.
    for (const uint16_t otherSlave : {2, 1})
    {
        const sim::Bytes mine = Noise(2048, 10 + otherSlave);
        const sim::Bytes theirs = Noise(2048, 20 + otherSlave);
        const std::string theirPath = MakeFile("theirs", theirs);
        platform::Thread other;
        ASSERT_TRUE(other.Start("other",
                                [&] {
                                    EXPECT_TRUE(ecSlv_WriteEeprFile_A(kNet, otherSlave, 3, theirPath.c_str(),
                                                                      nullptr, nullptr));
                                }));
        EXPECT_CALL_GIVES(LoadFile(1, 3, MakeFile("mine", mine)), 1, 0);
        other.Join();

        EXPECT_EQ(buffer, Padded(mine));
        EXPECT_THAT(segment[1].Eeprom().Image(), testing::AnyOf(mine, otherSlave == 1 ? theirs : mine));
        EXPECT_TRUE(otherSlave == 1 || segment[2].Eeprom().Image() == theirs);
    }
}

using EepromPosition = EngineTest;

TEST_F(EepromPosition, ASlaveThatMovedUpIsNotTakenForTheOneThatLeft)
{
    Start({sim::Coupler(), sim::IoModule(8, 0).WithParent(1, 3), sim::IoModule(0, 8).WithParent(1, 1)});
    // Slave 3 now moves up to position 2. Going by position alone, a write meant for slave 2 would
    // land in its EEPROM; the calls must fail instead, for both slaves.
    segment[2].Unplug();
    const uint16_t word = 0x1234;
    uint8_t byte = 0;
    for (const uint16_t slave : {2, 3})
    {
        EXPECT_CALL_GIVES(ecSlv_WriteEEPR_A(kNet, slave, 0x100, 2, &word, &err), 0, -50008);
        EXPECT_CALL_GIVES(ecSlv_ReadEEPR_A(kNet, slave, 0, 1, &byte, &err), 0, -50007);
    }
    EXPECT_EQ(segment[3].Eeprom().WriteCount(), 0U);
}

} // namespace
} // namespace ravo::test
