// Ready-made devices and segments. Devices that differ in their process data get different product codes.
#pragma once

#include "tests/sim/device.h"

namespace sim
{

constexpr uint32_t kMakerVendor = 0x5241564F;

// No mailbox and no process data.
Device Coupler();

// Plain I/O without a mailbox; WithMailbox(kCoe) makes it one that is sized over CoE.
Device IoModule(size_t outputBits, size_t inputBits);

// The same with the maker's vendor ID and the first product code of a module kind.
Device MakerModule(uint32_t kind, size_t outputBits, size_t inputBits);

// A CiA 402 drive with CoE and complete access. PDOs 0x1600 and 0x1A00 hold the objects in the order given;
// 0x1601 and 0x1A01, which are not assigned, hold only controlword and target, statusword and position.
Device ServoDrive(uint16_t alias, DriveSettings settings = {},
                  const std::vector<uint16_t>& outputs = {0x6040, 0x6060, 0x6071, 0x607A, 0x60FF, 0x60B8,
                                                          0x6072, 0x607F, 0x6080},
                  const std::vector<uint16_t>& inputs = {0x603F, 0x6041, 0x6061, 0x6064, 0x606C, 0x6077,
                                                         0x60B9, 0x60BA, 0x60F4, 0x60FD});

// The same drive with an SII that lists these objects as its PDOs, while its CoE objects keep the mapping in
// force: a drive whose mapping was changed and stored, as most real drives allow.
Device WithSiiPdos(Device drive, const std::vector<uint16_t>& outputs, const std::vector<uint16_t>& inputs);

// A slave of several SoE drives, sized only by their IDNs 24 and 16. Each has the control word, IDN 47 (4
// bytes) and IDN 80 (2) as outputs, and the status word and IDN 51 (4) as inputs. IDN 142 is a writable list.
Device SoeDrives(uint8_t count = 1);

// 8 outputs wired to 8 inputs, with CoE and FoE. 0x2000:0 is a 32-bit number, 0x2001:0 a string of any
// length.
Device FirmwareModule();

// (1) a coupler; the maker's modules of (2) kind 25 and (3) kind 26, outputs wired to inputs, and (4) kind
// 32, its two analog outputs wired to its first two inputs, with CoE; (5, 6) drives with aliases 1 and 2.
std::vector<Device> DemoDevices();

} // namespace sim
