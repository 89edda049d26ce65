/*
 * Shares a block of memory between processes by name, backed by the paging file. Open builds the
 * mapping and its view in a local Native and publishes both only when every step has worked, so a
 * failed Open leaves the object as it was.
 */
#include "platform/named_mapping.h"

#include "platform/windows/handle.h"

namespace ravo::platform
{

struct NamedMapping::Native
{
    struct Unmapper
    {
        void operator()(void* view) const noexcept { UnmapViewOfFile(view); }
    };

    // Declared before the view, so that it is destroyed after it.
    Handle mapping;
    std::unique_ptr<void, Unmapper> view;
};

NamedMapping::NamedMapping() noexcept = default;
NamedMapping::~NamedMapping() = default;

bool NamedMapping::Open(const char* name, size_t size) noexcept
{
    if (m_native)
        return true;
    std::unique_ptr<Native> native(new (std::nothrow) Native);
    if (!native)
        return false;

    native->mapping.reset(
        CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, static_cast<DWORD>(size), name));
    if (!native->mapping)
        return false;

    // An existing mapping keeps its own size, and a view that is larger fails.
    native->view.reset(MapViewOfFile(native->mapping.get(), FILE_MAP_WRITE, 0, 0, size));
    if (!native->view)
        return false;
    m_view = {static_cast<uint8_t*>(native->view.get()), size};
    m_native = std::move(native);
    return true;
}

void NamedMapping::Close() noexcept
{
    // Cleared first, so that m_view never refers to unmapped memory.
    m_view = {};
    m_native.reset();
}

} // namespace ravo::platform
