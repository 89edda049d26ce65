#include "slave/sii_pdo_map.h"

#include "slave/coe_dump.h"
#include "state/app.h"
#include "tests/stack/mailbox_fixture.h"

namespace ravo::test
{
namespace
{

using testing::ElementsAre;
using testing::HasSubstr;

constexpr uint32_t kNet = 2;
constexpr uint8_t kUnassigned = sim::Pdo::kUnassigned;

class SiiPdoMapReader : public MailboxTest
{
protected:
    void StartWith(const std::vector<sim::Pdo>& outputs, const std::vector<sim::Pdo>& inputs = {},
                   sim::Device device = Module())
    {
        device.siiRxPdos = outputs;
        device.siiTxPdos = inputs;
        Start(device);
        m_block.slaveCount = 1;
        m_block.slave[1] = {};
    }

    static int32_t ReadOutputs(uint32_t startByte = 0, uint32_t startBit = 0)
    {
        return _ecSlv_ReadSiiPdoMap(kNet, 1, PdoDirection::Receive, startByte, startBit);
    }

    static uint16_t OutputByte(uint16_t index, uint8_t subIndex = 0)
    {
        return _ecSlv_FindRxPdoEntry(kNet, 1, index, subIndex);
    }

    NetBlock& m_block = *CRavoSWEcatEngineApp::GetNetBlock(kNet);
    SiiPdoMap& m_map = m_block.slave[1].rxMap;
};

TEST_F(SiiPdoMapReader, ListsAndLocatesTheAssignedObjects)
{
    StartWith({{0x1600, {{0x7F00, 0, 32}}, kUnassigned},
               {0x1601, {{0x7000, 1, 1, 1, "Enable"}, {0x7000, 2, 8, 0x12}, {0, 0, 7}}, 2, "Control"},
               {0x1602, {{0x607A, 0, 32, 4}, {0x7000, 1, 8, 5}}, 3}},
              {{0x1A00, {{0x6041, 0, 16, 6, "Status"}}, 3, "State"}});
    EXPECT_TRUE(_ecSlv_PrintSiiPdoMaps(kNet, 1));
    EXPECT_EQ(m_console.Take(), "PDO mapping according to SII :\n"
                                "  SM2 RXPDO 0x1601 Control\n"
                                "     addr b   index: sub bitl data_type    name\n"
                                "  [0x0000.0] 0x7000:0x01 0x01 BOOLEAN      Enable\n"
                                "  [0x0000.1] 0x7000:0x02 0x08 Type 0x0012  \n"
                                "  [0x0001.1] 0x0000:0x00 0x07 Type 0x0000  \n"
                                "  SM3 RXPDO 0x1602 \n"
                                "     addr b   index: sub bitl data_type    name\n"
                                "  [0x0002.0] 0x607A:0x00 0x20 INTEGER32    \n"
                                "  [0x0006.0] 0x7000:0x01 0x08 UNSIGNED8    \n"
                                "  SM3 TXPDO 0x1A00 State\n"
                                "     addr b   index: sub bitl data_type    name\n"
                                "  [0x0000.0] 0x6041:0x00 0x10 UNSIGNED16   Status\n");

    EXPECT_EQ(m_map.pdoCount, 3);
    EXPECT_THAT(m_map.pdoIndex, ElementsAre(0, 0x1600, 0x1601, 0x1602, 0, 0, 0, 0));
    EXPECT_THAT(m_map.bitSize, ElementsAre(0, 0, 16, 40, 0, 0, 0, 0));
    EXPECT_THAT(m_map.smBitSize, ElementsAre(0, 0, 16, 40, 0, 0, 0, 0));
    EXPECT_THAT(m_map.entryCount, ElementsAre(0, 1, 3, 2, 0, 0, 0, 0));
    EXPECT_EQ(OutputByte(0x607A), 2);
    EXPECT_EQ(OutputByte(0x7000, 1), 0) << "the first of two";
    EXPECT_EQ(OutputByte(0x7F00), 0xFFFF);
    EXPECT_EQ(OutputByte(0x6041), 0xFFFF);
    EXPECT_EQ(_ecSlv_FindTxPdoEntry(kNet, 1, 0x6041, 0), 0);
    EXPECT_EQ(FindPdoEntry(kNet, 1, PdoDirection::Receive, 0x7000, 2).value().bit, 1);
    EXPECT_EQ(Slave().Register<uint8_t>(0x0500), 1) << "the EEPROM is the PDI's again";

    EXPECT_EQ(ReadOutputs(10, 9), 56);
    EXPECT_EQ(OutputByte(0x607A), 13);

    m_block.slaveCount = 0;
    EXPECT_EQ(OutputByte(0x607A), 0xFFFF);
    EXPECT_EQ(_ecSlv_FindRxPdoEntry(8, 1, 0x607A, 0), 0xFFFF);
    EXPECT_EQ(_ecSlv_ReadSiiPdoMap(8, 1, PdoDirection::Receive, 0, 0), -70);
}

TEST_F(SiiPdoMapReader, AnUnassignedPdoCountsOnlyWhenItContinuesTheLastAssignedOne)
{
    StartWith({{0x1600, {{0x7000, 0, 8}}, 2},
               {0x1601, {{0x7001, 0, 8}}, kUnassigned},
               {0x1600, {{0x7002, 0, 8}}, kUnassigned}});
    EXPECT_EQ(ReadOutputs(), 16);
    EXPECT_EQ(OutputByte(0x7002), 1);
    EXPECT_EQ(m_map.smBitSize[2], 8);
}

TEST_F(SiiPdoMapReader, WhatTheMapCannotHoldIsSummedButNotStored)
{
    std::vector<sim::Pdo> pdos{{0x1600, {}, 2}};
    for (uint8_t sub = 1; sub <= 40; ++sub)
        pdos[0].entries.push_back({0x7000, sub, 8});
    for (uint16_t n = 1; n < 70; ++n)
        pdos.push_back({static_cast<uint16_t>(0x1600 + n), {{static_cast<uint16_t>(0x7000 + n), 0, 8}}, 2});
    StartWith(pdos);

    EXPECT_EQ(ReadOutputs(), (40 + 62) * 8);
    EXPECT_EQ(m_map.smBitSize[2], (40 + 62) * 8);
    EXPECT_EQ(m_map.pdoCount, 7);
    EXPECT_EQ(m_map.entryCount[1], 31);
    EXPECT_EQ(OutputByte(0x7000, 31), 30);
    EXPECT_EQ(OutputByte(0x7000, 32), 0xFFFF);
    EXPECT_EQ(OutputByte(0x7006), 45);
    EXPECT_EQ(OutputByte(0x7007), 0xFFFF);
    EXPECT_THAT(BytesOf(m_block.slave[1].txMap), testing::Each(0));
}

TEST_F(SiiPdoMapReader, ExceptedDevicesGetHeadersButNoEntries)
{
    for (const auto& [vendor, product] : {std::pair{0x66FU, 1U}, {2U, 0x515050A1U}})
    {
        StartWith({{0x1600, {{0x6040, 0, 16}}, 2}}, {}, Module().WithIdentity(vendor, product));
        EXPECT_FALSE(_ecSlv_PrintSiiPdoMaps(kNet, 1));
        EXPECT_EQ(m_console.Take(), "PDO mapping according to SII :\n");
        EXPECT_EQ(m_map.pdoIndex[1], 0x1600);
        EXPECT_EQ(OutputByte(0x6040), 0xFFFF);
    }
}

TEST_F(SiiPdoMapReader, AnUnreadableEntryGivesNoLaterObjectAWrongAddress)
{
    StartWith({{0x1600, {{0x7001, 0, 8}, {0x7ABC, 0, 32}, {0x7003, 0, 8}}, 2}});
    uint32_t word = 0x40;
    while (Slave().Eeprom().Word(word) != 0x7ABC)
        ++word;
    Slave().Eeprom().Nack(word + 2); // its bit length
    ReadOutputs();
    EXPECT_EQ(OutputByte(0x7001), 0);
    EXPECT_EQ(OutputByte(0x7003), 0xFFFF);
}

using CoeDump = MailboxTest;

TEST_F(CoeDump, AValueIsShownAsItsDataType)
{
    const std::tuple<uint16_t, sim::Bytes, std::string> cases[] = {
        {0x01, {2}, "TRUE"},
        {0x02, {0xFE}, "0xfffffffe -2"},
        {0x03, {0x34, 0x02}, "0x0234 564"},
        {0x10, {0xFF, 0xFF, 0xFF}, "0xffffffff -1"},
        {0x15, sim::Le<int64_t>(-3), "0xfffffffffffffffd -3"},
        {0x05, {0xFE}, "0xfe 254"},
        {0x16, {1, 0, 0x80}, "0x00800001 8388609"},
        {0x1B, sim::Le<uint64_t>(1ULL << 63), "0x8000000000000000 9223372036854775808"},
        {0x08, {0, 0, 0xC0, 0x3F}, "1.500000"},
        {0x11, sim::Le<uint64_t>(0xC004000000000000), "-2.500000"},
        {0x09, sim::Bytes(127, 'x'), std::string(127, 'x')},
        {0x0A, {0x01, 0xF0}, "0x01 0xf0 "},
        {0x33, {0x0B}, "0xb"},
        {0x12, {1}, "Unknown type"},
    };
    Start();
    for (const auto& [dataType, value, text] : cases)
    {
        Slave().Objects().SetValue(kString, 0, value);
        EXPECT_EQ(_ecSlv_SdoValueText(0, 1, kString, 0, dataType).View(), text);
    }

    EXPECT_THAT(_ecSlv_SdoValueText(0, 1, 0x5555, 0, 7).c_str(), HasSubstr("error:06020000"));
    EXPECT_EQ(_ecSlv_SdoValueText(0, 1, kString, 0, 5).View(), "0x01 1");
    Slave().Mailbox().ReplaceAnswer({});
    EXPECT_EQ(_ecSlv_SdoValueText(0, 1, kString, 0, 5).View(), "");
}

TEST_F(CoeDump, ListsTheDictionaryWithItsValues)
{
    Start(Module().WithObject({0x3000, 0, {0x34, 0x12}, 6, "Speed"}));
    _ecSlv_PrintCoeObjDict(0, 1);
    const std::string listing = m_console.Take();
    EXPECT_THAT(listing,
                testing::StartsWith(" CoE Object Description found, " +
                                    std::to_string(Slave().Objects().Indexes().size()) + " entries.\n"));
    EXPECT_THAT(listing, HasSubstr(" Index: 3000 Datatype: 0006 Objectcode: 07 Name: Speed\n"
                                   "  Sub: 00 Datatype: 0006 Bitlength: 0010 Obj.access: 003f Name: Speed\n"
                                   "          Value :0x1234 4660\n"));

    Slave().Mailbox().ReplaceAnswer({CoeMessage(8, {7, 0, 0, 0, 0, 0, 0, 0x08})});
    _ecSlv_PrintCoeObjDict(0, 1);
    EXPECT_THAT(m_console.Take(), testing::EndsWith("error:08000000 General error\n"));
}

} // namespace
} // namespace ravo::test
