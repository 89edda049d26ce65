#include "motion/section_list.h"

#include <new>

namespace ravo
{

void ProfSectList_Init(ProfSectList& list) noexcept
{
    ProfSectList_Clear(list);
}

void ProfSectList_Clear(ProfSectList& list) noexcept
{
    list.pCursor = nullptr;
    list.bFreePending = false;
    List_Clear(list.List);
}

void ProfSectList_FreeIfPending(ProfSectList& list) noexcept
{
    if (list.bFreePending)
        ProfSectList_Clear(list);
}

ProfSect* ProfSectList_AddSect(ProfSectList& list, const ProfSect& sect) noexcept
{
    std::unique_ptr<ProfSect> copy(new (std::nothrow) ProfSect(sect));
    if (copy == nullptr || !List_PushBack(list.List, std::move(copy)))
        return nullptr;
    list.bFreePending = false;
    if (list.pCursor == nullptr)
        list.pCursor = list.List.head;
    return List_DataOf(list.List.tail);
}

ProfSectNode* ProfSectList_NodeAt(const ProfSectList& list, uint32_t index) noexcept
{
    return List_NodeAt(list.List, index);
}

ProfSect* ProfSectList_SectAt(const ProfSectList& list, uint32_t index) noexcept
{
    return List_DataAt(list.List, index);
}

ProfSect* ProfSectList_Next(ProfSectList& list) noexcept
{
    if (list.pCursor != nullptr)
        list.pCursor = list.pCursor->next;
    return ProfSectList_CurSect(list);
}

ProfSect* ProfSectList_Prev(ProfSectList& list) noexcept
{
    if (list.pCursor != nullptr)
        list.pCursor = list.pCursor->prev;
    return ProfSectList_CurSect(list);
}

uint16_t ProfSectList_RemainCount(const ProfSectList& list) noexcept
{
    uint16_t count = 0;
    for (const ProfSectNode* node = list.pCursor; node != nullptr; node = node->next)
        ++count;
    return count;
}

} // namespace ravo
