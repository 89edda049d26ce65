// The firmware download: a slave goes through INIT to BOOT and receives a file by FoE, with progress on the
// console. The watch thread leaves that slave alone meanwhile. The caller holds a SlaveAccess.
#pragma once

#include <cstdint>

namespace ravo
{

// RAVO_OK or an error code. INIT is requested again only when the transfer was begun.
int32_t DownloadFirmware(uint16_t slave, const char* path) noexcept;

} // namespace ravo
