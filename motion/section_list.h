// The sections of one motion job, in order, with a cursor on the one being executed. The list owns them.
//
// The cycle must not free memory, so a job that ends there only marks its list, and the motion task releases
// it. Only _Init, _Clear, _FreeIfPending, _AddSect, assignment and the destructor touch the heap.
#pragma once

#include "motion/list.h"
#include "motion/profile_section.h"

#include <cstdint>
#include <memory>
#include <utility>

namespace ravo
{

using ProfSectNode = ListNode<std::unique_ptr<ProfSect>>;

struct ProfSectList
{
    ravo::List<std::unique_ptr<ProfSect>> List;
    ProfSectNode* pCursor = nullptr;
    bool bFreePending = false;

    ProfSectList() = default;
    ProfSectList(ProfSectList&& other) noexcept { *this = std::move(other); }

    ProfSectList& operator=(ProfSectList&& other) noexcept
    {
        List = std::move(other.List);
        pCursor = std::exchange(other.pCursor, nullptr);
        bFreePending = std::exchange(other.bFreePending, false);
        return *this;
    }
};

void ProfSectList_Init(ProfSectList& list) noexcept;
void ProfSectList_Clear(ProfSectList& list) noexcept;
void ProfSectList_FreeIfPending(ProfSectList& list) noexcept;

inline void ProfSectList_SetFreePending(ProfSectList& list, bool pending) noexcept
{
    list.bFreePending = pending;
}

// Appends a copy of `sect`, takes back a pending release, and puts the cursor on the head if there was none.
// Null, and nothing changed, without memory.
ProfSect* ProfSectList_AddSect(ProfSectList& list, const ProfSect& sect = {}) noexcept;

inline ProfSectNode* ProfSectList_Head(const ProfSectList& list) noexcept
{
    return list.List.head;
}

inline ProfSectNode* ProfSectList_Tail(const ProfSectList& list) noexcept
{
    return list.List.tail;
}

// Null past the end.
ProfSectNode* ProfSectList_NodeAt(const ProfSectList& list, uint32_t index) noexcept;
ProfSect* ProfSectList_SectAt(const ProfSectList& list, uint32_t index) noexcept;

inline ProfSectNode* ProfSectList_GetCursor(const ProfSectList& list) noexcept
{
    return list.pCursor;
}

inline void ProfSectList_SetCursor(ProfSectList& list, ProfSectNode* node) noexcept
{
    list.pCursor = node;
}

// Null without a cursor.
inline ProfSect* ProfSectList_CurSect(const ProfSectList& list) noexcept
{
    return List_DataOf(list.pCursor);
}

// Move the cursor and give its new section. Beyond either end there is no cursor any more.
ProfSect* ProfSectList_Next(ProfSectList& list) noexcept;
ProfSect* ProfSectList_Prev(ProfSectList& list) noexcept;

// The current section and those after it; 0 without a cursor.
uint16_t ProfSectList_RemainCount(const ProfSectList& list) noexcept;

} // namespace ravo
