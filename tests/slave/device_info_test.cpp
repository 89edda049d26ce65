/*
 * Checks the parser of the device description and the loader around it. ParseDevInfoXml has three
 * outcomes that the tests keep apart: no value for a malformed text, a record with `found` false
 * when vendor or product do not match, and a filled record. The loader puts its result into the
 * globals at index 0.
 */
#include "slave/device_info.h"

#include "tests/support/scratch_directory.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>

namespace ravo::test
{
namespace
{

using testing::ElementsAre;
using testing::FieldsAre;

constexpr uint32_t kVendor = 0x5241564F;
constexpr uint32_t kProduct = 0x101;

// Surrounds the wanted entry with near misses: a vendor in a comment, another vendor with the same
// product code, another product of the right vendor, closing tags in CDATA, and ">" and "/>"
// inside a quoted value. Product code 257 has to match 0x101.
const std::string kDescription = "\xEF\xBB\xBF"
                                 R"(<?xml version="1.0"?>
<!DOCTYPE EtherCATInfo SYSTEM "info.dtd">
<EtherCATInfo>
  <!-- <Vendor Id="#x5241564F"> -->
  <Vendor Id="7"><DeviceType ProductCode="#x101" DeviceType="99"/></Vendor>
  <Vendor Id = '#x5241564F' Note="a > b, it's />">
    <DeviceType ProductCode="#x102" DeviceType="98"><![CDATA[ <a></b> ]]></DeviceType>
    <DeviceType ProductCode="257" DeviceType="#x12" ProfileNo="#401">
      <TxInfo NumTxPdo="9" NumTxCh="9"/>
      <RxInfo NumRxPdo="2" NumRxCh="16">
        <RxPdo SmNo="2" NumEtry="3" NumCh="4" BitLen="5" ChStartBit="6" ChBitLen="7" DataType="8" DScale="9">
          #x1600
        </RxPdo>
        <RxPdo SmNo="two">5633</RxPdo>
        <RxPdo>#x1602</RxPdo>
      </RxInfo>
      <TxInfo NumTxPdo="2" NumTxCh="8"><TxPdo SmNo="3">#x1A00</TxPdo></TxInfo>
    </DeviceType>
  </Vendor>
</EtherCATInfo>)";

std::string Repeat(const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

TEST(DeviceInfo, ReadsTheDeviceTypeOfTheVendor)
{
    const auto record = ParseDevInfoXml(kDescription, kVendor, kProduct);
    ASSERT_TRUE(record);
    // 5633 is 0x1601, and its SmNo "two" is no number and gives 0. NumRxPdo="2" cuts off the third
    // RxPdo, while NumTxPdo="2" fills the missing second TxPdo with zeros. The second TxInfo
    // replaces the 9s of the first.
    EXPECT_THAT(*record, FieldsAre(kProduct, true, 16, 8, 2, 2,
                                   ElementsAre(FieldsAre(0x1600, 2, 3, 4, 5, 6, 7, 8, 9),
                                               FieldsAre(0x1601, 0, 0, 0, 0, 0, 0, 0, 0)),
                                   ElementsAre(FieldsAre(0x1A00, 3, 0, 0, 0, 0, 0, 0, 0),
                                               FieldsAre(0, 0, 0, 0, 0, 0, 0, 0, 0)),
                                   401, 0, 0x12));

    EXPECT_FALSE(ParseDevInfoXml(kDescription, 8, kProduct).value().found);
    EXPECT_FALSE(ParseDevInfoXml(kDescription, kVendor, 0x103).value().found);
    EXPECT_FALSE(ParseDevInfoXml("<Other/>", kVendor, kProduct).value().found);
}

TEST(DeviceInfo, ALaterVendorEntryIsReadOverAnEarlierOne)
{
    const auto record = ParseDevInfoXml(R"(<EtherCATInfo>
        <Vendor Id="1"><DeviceType ProductCode="2" ProfileNo="3"><RxInfo NumRxPdo="1"/></DeviceType></Vendor>
        <Vendor Id="1"><DeviceType ProductCode="2" ProfileNo="4">
            <RxInfo NumRxPdo="-1"><RxPdo>5</RxPdo></RxInfo>
        </DeviceType></Vendor></EtherCATInfo>)",
                                        1, 2);
    ASSERT_TRUE(record);
    // The second entry wins with profile 4. Its count of -1 gives an empty list, in spite of the
    // RxPdo inside and the count of 1 before it.
    EXPECT_EQ(record->profileNo, 4);
    EXPECT_TRUE(record->rxPdo.empty());
}

TEST(DeviceInfo, RefusesMalformedTexts)
{
    for (const char* text : {"", "text", "<a>", "<a></b>", "<a b=c/>", "<a b='c/>", "</a>", "<a><!-- </a>"})
        EXPECT_FALSE(ParseDevInfoXml(text, kVendor, kProduct)) << text;
    // Even the text that lacks just the final ">" must be refused, so a file cut off while being
    // written is not taken for a whole one.
    for (size_t length = 0; length < kDescription.size(); ++length)
        EXPECT_FALSE(ParseDevInfoXml(kDescription.substr(0, length), kVendor, kProduct)) << length;
}

// Each of these opens one more element, however it tries to look closed.
TEST(DeviceInfo, DeepNestingDoesNotOverflowTheStack)
{
    for (const char* level :
         {"<a>", "<a b='/>'>", "<a><!--</a>-->", "<a><![CDATA[</a>]]>", "<a><?p </a>?>", "<a b='</a>'>",
          "<a='>'/>", "<a b'='/>'>", "<a><!DOCTYPE [></a>]>", "<a><!x </a>"})
        EXPECT_FALSE(ParseDevInfoXml(Repeat(level, 300'000), kVendor, kProduct)) << level;
    // Elements that are closed again do not add to the depth: 2000 siblings inside 50 levels are
    // still read.
    EXPECT_TRUE(ParseDevInfoXml(Repeat("<a>", 50) + Repeat("<b/><c></c>", 1000) + Repeat("</a>", 50), kVendor,
                                kProduct));
}

TEST(DeviceInfo, LoadsRecordZeroFromTheCurrentDirectory)
{
    const auto before = std::filesystem::current_path();
    const ScratchDirectory directory;
    std::filesystem::current_path(directory.Path());
    EXPECT_FALSE(_ecGn_LoadDevInfoXml());

    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the load. The malformed file after it makes the load fail but leaves the earlier record in
    // place.
    std::ofstream("RavoECatDevInfo.xml") << kDescription;
    EXPECT_TRUE(_ecGn_LoadDevInfoXml());
    std::ofstream("RavoECatDevInfo.xml") << "<EtherCATInfo>";
    EXPECT_FALSE(_ecGn_LoadDevInfoXml());
    EXPECT_TRUE(g_DevInfo[0].found);
    EXPECT_EQ(g_DevInfo[0].rxPdo.size(), 2U);
    EXPECT_EQ(g_DevVendor[0].vendorId, kVendor);
    std::filesystem::current_path(before);
}

} // namespace
} // namespace ravo::test
