// Any bytes as the library's configuration file: its two readers, every typed read, and writes into it.
#include "common/ini_ext.h"
#include "state/maker.h"
#include "tests/fuzz/require.h"
#include "trace/dbg_log.h"
#include "trace/dbg_log_config.h"

#include <cstring>
#include <fstream>

namespace ravo::test
{
namespace
{

void ReadTraceSettings()
{
    DbgLog_LoadConfig();
    DbgLog_IsIncluded("ecdiGetOne");
    DbgLog_IsExcluded("ecdiGetOne");
    Require(std::memchr(g_DbgLog.LogFilePath.data(), 0, g_DbgLog.LogFilePath.size()) != nullptr,
            "the path of the log ends");
    DbgLog_Destroy(); // before anything is traced to a path of the fuzzer's making
}

void ReadMaker(const char* path)
{
    const MakerValues values = ReadMakerValues(path);
    for (int kind = 1; kind <= kModuleKinds; ++kind)
    {
        for (const uint32_t code : values.productCodes[kind].All())
            Require(values.KindOf(code) == kind, "no product code belongs to two kinds");
    }
}

void ReadAsEveryType(const CIni& ini, const char* section, const char* key, std::span<char> buffer)
{
    for (const int base : {2, 8, 10, 16})
        ini.ReadInt(section, key, 0, base);
    ini.ReadUInt(section, key, 0);
    ini.ReadDouble(section, key, 0);
    ini.ReadBool(section, key, false);
    ini.ReadChar(section, key, ' ');
    ini.ReadPoint(section, key, {});
    ini.ReadRect(section, key, {});
    ini.ReadString(section, key, buffer, "");
    ini.ReadList(section, key, buffer, "", false);
    ini.ReadList(section, key, buffer, ",", true);
    CIniExt::GetListItem(buffer, 2);
    std::vector<uint8_t> block(buffer.size());
    ini.ReadHexBlock(section, key, block, 1);
}

void Scan(CIniExt& ini)
{
    Require(ini.OpenFile(), "the file opens");
    ini.FindSection("MAKER");
    do
    {
        while (ini.ReadNextKeyLine())
            continue;
    } while (ini.ReadNextSectionName(16));
    ini.CloseFile();
}

void Write(const CIni& ini)
{
    const CIni::Strings others = ini.ReadSectionLines("DEBUG LOGGING");
    ini.AddToInt("MAKER", "Kind1", INT32_MAX);
    ini.AddToDouble("MAKER", "Kind2", 1e300);
    ini.MoveSection("MAKER", "COPY", false);
    Require(ini.WriteString("MAKER", "VendorId", "7") && ini.ReadString("maker", "vendorid") == "7",
            "a value reads as it was written");
    Require(ini.ReadSectionLines("DEBUG LOGGING") == others, "writes leave another section as it was");
}

void Run(std::string_view text)
{
    const char* path = DbgLog_GetCfgPath();
    std::ofstream(path, std::ios::binary) << text;
    ReadTraceSettings();
    ReadMaker(path);

    CIniExt ini(path);
    std::vector<char> buffer(text.size() % 32);
    ini.ReadSectionNames(buffer);
    ini.ReadKeyNames("MAKER", buffer);
    ini.ReadSectionLines("MAKER", buffer);
    ReadAsEveryType(ini, "MAKER", "Kind1", buffer);
    Scan(ini);
    Write(ini);
}

} // namespace
} // namespace ravo::test

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ravo::test::Run({reinterpret_cast<const char*>(data), size});
    return 0;
}
