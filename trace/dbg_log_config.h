// The section "DEBUG LOGGING" of the library's INI file, which is read once, when the library is loaded.
//
// A missing key has a default. A missing file is made; where that fails too, the path and the lists read as
// empty and the numbers as 0, so that nothing is traced. These functions throw when memory is short.
#pragma once

#include <cstdint>
#include <span>

namespace ravo
{

// Fills g_DbgLog from the file. Numbers are kept as their low byte, whatever their range.
bool DbgLog_LoadConfig();

// Writes the six default lines, unless the file exists.
void DbgLog_CreateDefaultCfg();

void DbgLog_ReadCfgFilePath(std::span<char> buffer);

// Decimal, or hexadecimal after "0x", up to a ";". Any other value reads as 0.
int32_t DbgLog_ReadCfgLogType();
int32_t DbgLog_ReadCfgLogLevel();
int32_t DbgLog_ReadCfgErrLogType();

// Names with commas between them, as a list (see CIni).
void DbgLog_ReadCfgInclude(std::span<char> list);
void DbgLog_ReadCfgExclude(std::span<char> list);

} // namespace ravo
