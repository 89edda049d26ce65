// Ways to look at planned sections.
#pragma once

#include "motion/section_list.h"

#include <utility>
#include <vector>

namespace ravo::test
{

// The type number and the cycles of each section.
using Shape = std::vector<std::pair<int, int64_t>>;

template <class Sections>
Shape ShapeOf(const Sections& sects)
{
    Shape shape;
    for (const ProfSect& sect : sects)
        shape.emplace_back(static_cast<int>(sect.nType), sect.nCycles);
    return shape;
}

inline std::vector<ProfSect> SectionsOf(const ProfSectList& list)
{
    std::vector<ProfSect> sects;
    for (const ProfSectNode* node = ProfSectList_Head(list); node != nullptr; node = node->next)
        sects.push_back(*node->data);
    return sects;
}

inline Shape ShapeOf(const ProfSectList& list)
{
    return ShapeOf(SectionsOf(list));
}

} // namespace ravo::test
