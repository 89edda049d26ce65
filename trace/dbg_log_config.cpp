#include "trace/dbg_log_config.h"

#include "common/ini.h"
#include "platform/paths.h"
#include "trace/dbg_log.h"
#include "trace/dbg_log_sinks.h"
#include "trace/file_path.h"
#include "trace/text.h"

namespace ravo
{
namespace
{

constexpr const char* kFileName = "RavoEcatLibCfg.ini";
constexpr const char* kSection = "DEBUG LOGGING";
constexpr size_t kMaxNumberLineLength = 299;

struct Key
{
    const char* name;
    const char* whenMissing;
    const char* inNewFile;
};

constexpr Key kLogFilePath{"LogFilePath", "c:\\RavoECAT.log", "c:\\RavoECAT.log"};
constexpr Key kLogType{"LogType", "1", "1 ;0-File, 1-TraceViewer, 2-RAVOTEK VerEvivur"};
constexpr Key kLogLevel{"LogLevel", "0",
                        "0 ;0-Disable, 1-Error Only, 2-Command Functions, 3-Get Functions, 4-All Functions"};
constexpr Key kErrLogType{"ErrLogType", "1",
                          "0 ;0-Don't log error, 1-Log only command error, 2-Log get function error also"};
constexpr Key kInclude{"Include", "", ""};
constexpr Key kExclude{"Exclude", "", ""};

// An array, since a string would either be destroyed at exit or be left behind by every unload.
using CfgPath = std::array<char, 4096>;

CfgPath BuildCfgPath()
{
    CfgPath path{};
    (platform::ConfigDirectory() + platform::PathSeparators().front() + kFileName)
        .copy(path.data(), path.size() - 1);
    return path;
}

void WriteDefault(const Key& key)
{
    CIni(DbgLog_GetCfgPath()).WriteString(kSection, key.name, key.inNewFile);
}

std::string ReadValue(const Key& key, size_t maxLength)
{
    if (!FileExists(DbgLog_GetCfgPath()))
    {
        WriteDefault(key);
        return {};
    }
    return CIni(DbgLog_GetCfgPath()).ReadString(kSection, key.name, key.whenMissing).substr(0, maxLength);
}

int32_t ReadNumber(const Key& key)
{
    const std::string value = ReadValue(key, kMaxNumberLineLength);
    const std::string_view number = SplitAtToken(value, ";").head;
    return IsIntegerStr(number, true) ? ParseIntStr(number).value_or(0) : 0;
}

void ReadNames(const Key& key, std::span<char> list)
{
    CIni(DbgLog_GetCfgPath()).ReadList(kSection, key.name, list, ",", true);
}

} // namespace

const char* DbgLog_GetCfgPath() noexcept
try
{
    static const CfgPath g_CfgIniPath = BuildCfgPath();
    return g_CfgIniPath.data();
}
catch (const std::bad_alloc&)
{
    return "";
}

bool DbgLog_LoadConfig()
{
    DbgLog_CreateDefaultCfg();
    {
        const std::scoped_lock guard(DbgLog_Lock());
        DbgLog_ReadCfgFilePath(g_DbgLog.LogFilePath);
    }
    g_DbgLog.LogType = static_cast<uint8_t>(DbgLog_ReadCfgLogType());
    g_DbgLog.LogLevel = static_cast<uint8_t>(DbgLog_ReadCfgLogLevel());
    g_DbgLog.ErrLogType = static_cast<uint8_t>(DbgLog_ReadCfgErrLogType());
    DbgLog_ReadCfgInclude(g_DbgLog.Include);
    DbgLog_ReadCfgExclude(g_DbgLog.Exclude);
    DbgLog_SetLogType(DbgLog_GetLogType(), nullptr); // looks for the viewer, if that is the sink
    return true;
}

void DbgLog_CreateDefaultCfg()
{
    if (FileExists(DbgLog_GetCfgPath()))
        return;
    for (const Key& key : {kLogFilePath, kLogType, kLogLevel, kErrLogType, kInclude, kExclude})
        WriteDefault(key);
}

void DbgLog_ReadCfgFilePath(std::span<char> buffer)
{
    if (buffer.empty())
        return;
    const std::string path = ReadValue(kLogFilePath, buffer.size() - 1);
    buffer[path.copy(buffer.data(), path.size())] = '\0';
}

int32_t DbgLog_ReadCfgLogType()
{
    return ReadNumber(kLogType);
}

int32_t DbgLog_ReadCfgLogLevel()
{
    return ReadNumber(kLogLevel);
}

int32_t DbgLog_ReadCfgErrLogType()
{
    return ReadNumber(kErrLogType);
}

void DbgLog_ReadCfgInclude(std::span<char> list)
{
    ReadNames(kInclude, list);
}

void DbgLog_ReadCfgExclude(std::span<char> list)
{
    ReadNames(kExclude, list);
}

} // namespace ravo
