// Raw Ethernet frames through the packet-capture library.
#pragma once

#include "platform/sync.h"

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct pcap;

namespace ravo::platform
{

struct AdapterName
{
    std::string device;
    std::string description;
};

// The computer's adapters in the capture library's order. False, with the library's text, when it fails.
bool ListAdapters(std::vector<AdapterName>& adapters, std::string& error);

// One adapter: promiscuous, blind to its own frames, with immediate delivery and reads that never block.
// Send may run beside any call but Open and Close; calls of Receive must not overlap.
class Capture
{
public:
    Capture() = default;
    ~Capture() { Close(); }
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    // Closes what was open before. A device that does not carry Ethernet frames is refused.
    bool Open(const char* device) noexcept;
    void Close() noexcept;
    bool IsOpen() const noexcept { return m_handle != nullptr; }

    bool Send(std::span<const uint8_t> frame) noexcept;

    // Keeps only the frames that match a filter expression of the capture library, which the system applies
    // before it queues them. False when the library refuses it; the handle then keeps every frame.
    bool KeepOnly(const char* expression) noexcept;

    // The next frame, valid until the next call; empty when none waits.
    std::span<const uint8_t> Receive() noexcept;

    // Whether the wait handle stays readable as long as Receive has a frame to give. Where it does not, the
    // library has taken some frames into a buffer of its own, and a reader that stopped before the last must
    // look again before it waits.
    static bool TellsOfEveryFrame() noexcept;

    // For Event::WaitUntil: readable when a frame waits. None where the capture library offers no handle,
    // and while the adapter is in error, when its handle would never block.
    WaitHandle Readable() const noexcept;

private:
    // What differs between the systems' capture libraries.
    static pcap* OpenDevice(const char* device) noexcept;
    static WaitHandle WaitHandleOf(pcap* handle) noexcept;

    pcap* m_handle = nullptr;
    std::atomic<bool> m_inError = false;
};

} // namespace ravo::platform
