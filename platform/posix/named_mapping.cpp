/*
 * Keeps the shared object and a copy of its view, which are set and cleared together.
 */
#include "platform/named_mapping.h"

#include "platform/posix/shared_object.h"

namespace ravo::platform
{

struct NamedMapping::Native : SharedObject
{
};

NamedMapping::NamedMapping() noexcept = default;
NamedMapping::~NamedMapping() = default;

bool NamedMapping::Open(const char* name, size_t size) noexcept
{
    if (m_native)
        return true;
    // Held locally until it has opened, so a failure leaves this object closed and Open can be
    // tried again.
    std::unique_ptr<Native> native(new (std::nothrow) Native);
    if (!native || !native->Open(name, size))
        return false;
    m_view = native->View();
    m_native = std::move(native);
    return true;
}

void NamedMapping::Close() noexcept
{
    m_view = {};
    m_native.reset();
}

} // namespace ravo::platform
