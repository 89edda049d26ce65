// Memory that processes share by its name. It lives while some process holds it open: once every holder
// has left, even by a crash, it opens as new and zeroed.
// posix/shared_object.h tells how another program joins it on Linux.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace ravo::platform
{

class NamedMapping
{
public:
    NamedMapping() noexcept;
    ~NamedMapping();

    // Maps `size` bytes; an existing mapping keeps its contents. One that is too small or belongs to
    // another user is refused. True also when it is open already.
    bool Open(const char* name, size_t size) noexcept;
    void Close() noexcept;

    // Empty while closed.
    std::span<uint8_t> View() const noexcept { return m_view; }

private:
    struct Native;
    std::unique_ptr<Native> m_native;
    std::span<uint8_t> m_view;
};

} // namespace ravo::platform
