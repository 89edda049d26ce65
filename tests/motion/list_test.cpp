/*
 * Checks the linked list and the section list built for motion profiles through their free
 * functions. The list tests compare the order of the elements, the links in both directions and
 * the lifetime of owned elements. The section tests follow the cursor that walks a profile, and
 * the release that is first marked as pending and carried out by a later call.
 */
#include "motion/list.h"

#include "motion/section_list.h"

#include <gmock/gmock.h>

#include <vector>

namespace ravo::test
{
namespace
{

using testing::ElementsAre;

// The values from head to tail, after checking that the way back and both counts agree.
template <class Handle>
std::vector<int> Contents(const List<Handle>& list)
{
    std::vector<int> forward;
    std::vector<int> backward;
    for (const auto* node = list.head; node != nullptr; node = node->next)
        forward.push_back(*node->data);
    for (const auto* node = list.tail; node != nullptr; node = node->prev)
        backward.insert(backward.begin(), *node->data);
    EXPECT_EQ(forward, backward);
    EXPECT_EQ(List_GetCount(list), forward.size());
    EXPECT_EQ(List_CountNodes(list), forward.size());
    // g_ListFree has to read 1 here, after the list calls before it have returned.
    EXPECT_EQ(g_ListFree, 1);
    return forward;
}

TEST(List, KeepsItsLinksRightAtBothEndsAndInBetween)
{
    int n[] = {0, 1, 2, 3, 4, 5};
    List<int*> list;
    // Starting from 2, the four inserts reach a new head (0), a new tail (4) and both gaps between
    // them (1 and 3).
    EXPECT_TRUE(List_PushBack(list, &n[2]));
    EXPECT_TRUE(List_InsertBefore(list, &n[0], &n[2]));
    EXPECT_TRUE(List_InsertAfter(list, &n[4], &n[2]));
    EXPECT_TRUE(List_InsertBefore(list, &n[1], &n[2]));
    EXPECT_TRUE(List_InsertAfter(list, &n[3], &n[2]));
    // Elements are found by their pointer. n[5] was never added, so it cannot serve as an anchor
    // or be removed, and the list stays as it was.
    EXPECT_FALSE(List_InsertBefore(list, &n[5], &n[5]));
    EXPECT_FALSE(List_InsertAfter(list, &n[5], &n[5]));
    EXPECT_FALSE(List_Remove(list, &n[5]));
    EXPECT_THAT(Contents(list), ElementsAre(0, 1, 2, 3, 4));

    EXPECT_EQ(List_DataAt(list, 4), &n[4]);
    EXPECT_EQ(List_NodeAt(list, 5), nullptr);
    EXPECT_EQ(List_IndexOf(list, &n[3]), 3);
    EXPECT_EQ(List_IndexOf(list, &n[5]), -1);
    EXPECT_EQ(List_NextData(list, &n[1]), &n[2]);
    EXPECT_EQ(List_NextData(list, &n[4]), nullptr);

    // Takes out the head, then the tail, then the middle one of the three that are left, so each
    // kind of relinking is done once.
    for (const int index : {0, 4, 2})
        EXPECT_TRUE(List_Remove(list, &n[index]));
    EXPECT_THAT(Contents(list), ElementsAre(1, 3));
    List_Clear(list);
    EXPECT_THAT(Contents(list), ElementsAre());
}

TEST(List, FreesWhatItOwns)
{
    const auto token = std::make_shared<int>(7);
    const auto element = [&] { return std::make_unique<std::shared_ptr<int>>(token); };
    // The token itself holds one reference, so the rest of the count is the number of elements
    // still alive.
    const auto alive = [&] { return token.use_count() - 1; };
    {
        List<std::unique_ptr<std::shared_ptr<int>>> list;
        for (int i = 0; i < 3; ++i)
            List_PushBack(list, element());
        List_Remove(list, List_DataAt(list, 1));
        // A null anchor gets the element refused. It must be freed as well, or the count would be
        // 3 instead of 2.
        List_InsertAfter(list, element(), nullptr);
        EXPECT_EQ(alive(), 2);

        decltype(list) other;
        List_PushBack(other, element());
        // The move assignment has to free the two elements that the list held before; only the one
        // from the other list lives on.
        list = std::move(other);
        EXPECT_EQ(alive(), 1);
    }
    EXPECT_EQ(alive(), 0);
}

TEST(SectionList, CursorStartsOnTheHeadAndFallsOffBothEnds)
{
    ProfSectList list;
    EXPECT_EQ(ProfSectList_Next(list), nullptr);
    const ProfSect* first = ProfSectList_AddSect(list);
    const ProfSect* second = ProfSectList_AddSect(list);
    EXPECT_EQ(ProfSectList_CurSect(list), first);
    // The count includes the section under the cursor: 2 on the first, 1 on the second, and 0 once
    // the cursor has left the list.
    EXPECT_EQ(ProfSectList_RemainCount(list), 2);
    EXPECT_EQ(ProfSectList_Next(list), second);
    EXPECT_EQ(ProfSectList_RemainCount(list), 1);
    EXPECT_EQ(ProfSectList_Prev(list), first);
    EXPECT_EQ(ProfSectList_Prev(list), nullptr);
    EXPECT_EQ(ProfSectList_RemainCount(list), 0);

    ProfSectList_SetCursor(list, ProfSectList_Tail(list));
    EXPECT_EQ(ProfSectList_Next(list), nullptr);
    EXPECT_EQ(ProfSectList_SectAt(list, 2), nullptr);
}

TEST(SectionList, ANewSectionTakesBackAPendingRelease)
{
    ProfSectList list;
    ProfSectList_AddSect(list);
    ProfSectList_SetFreePending(list, true);
    // Adding a section clears the pending mark, so the next call frees nothing and both sections
    // stay.
    ProfSectList_AddSect(list);
    ProfSectList_FreeIfPending(list);
    EXPECT_EQ(ProfSectList_RemainCount(list), 2);

    ProfSectList_SetFreePending(list, true);
    // With the mark still set the sections go, and the cursor and the mark are reset with them, so
    // that nothing points at a freed section.
    ProfSectList_FreeIfPending(list);
    EXPECT_EQ(ProfSectList_Head(list), nullptr);
    EXPECT_EQ(ProfSectList_CurSect(list), nullptr);
    EXPECT_FALSE(list.bFreePending);
}

} // namespace
} // namespace ravo::test
