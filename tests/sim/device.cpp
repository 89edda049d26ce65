/*
 * Builds variants of a slave's description: each method copies the device, changes the copy and
 * returns it, so calls can be chained and the device they start from stays as it was. Objects,
 * wires and mailbox protocols add up over a chain, while a later call overwrites the other
 * settings.
 */
#include "tests/sim/device.h"

namespace sim
{

Device Device::WithName(std::string text) const
{
    Device copy = *this;
    copy.name = std::move(text);
    return copy;
}

Device Device::WithIdentity(uint32_t vendorId, uint32_t productCode, uint32_t revisionNumber) const
{
    Device copy = *this;
    copy.vendor = vendorId;
    copy.product = productCode;
    copy.revision = revisionNumber;
    return copy;
}

Device Device::WithAlias(uint16_t stationAlias) const
{
    Device copy = *this;
    copy.alias = stationAlias;
    return copy;
}

Device Device::WithParent(size_t position, int port) const
{
    Device copy = *this;
    copy.parent = position;
    copy.parentPort = port;
    return copy;
}

Device Device::WithCable(Nanos delay) const
{
    Device copy = *this;
    copy.cable = delay;
    return copy;
}

Device Device::WithoutDc() const
{
    Device copy = *this;
    copy.hasDc = false;
    return copy;
}

Device Device::WithFirmware() const
{
    Device copy = *this;
    copy.firmware = true;
    return copy;
}

Device Device::WithoutLrw() const
{
    Device copy = *this;
    copy.blocksLrw = true;
    return copy;
}

Device Device::With8ByteEeprom() const
{
    Device copy = *this;
    copy.eepromReads8Bytes = true;
    return copy;
}

Device Device::WithMailbox(uint16_t addedProtocols, uint16_t size) const
{
    Device copy = *this;
    // The protocols are OR-ed together, but both sizes come from the last call: kCoe with 128 and
    // then kFoe with 256 gives protocols 0x0C and 256 bytes each way.
    copy.protocols |= addedProtocols;
    copy.writeMailboxSize = size;
    copy.readMailboxSize = size;
    return copy;
}

Device Device::WithBootMailbox(MailboxPlace place) const
{
    Device copy = *this;
    copy.bootMailbox = place;
    return copy;
}

Device Device::WithCompleteAccess() const
{
    Device copy = *this;
    copy.completeAccess = true;
    return copy;
}

Device Device::WithObject(Object object) const
{
    Device copy = *this;
    copy.objects.push_back(std::move(object));
    return copy;
}

Device Device::WithWire(Wire wire) const
{
    Device copy = *this;
    copy.wires.push_back(wire);
    return copy;
}

Device Device::WithLoopback() const
{
    // Both offsets stay 0, so output bit n meets input bit n. The length is no real size, and
    // adding to it would overflow.
    return WithWire({.bits = SIZE_MAX});
}

} // namespace sim
