// What a slave keeps for tests to look at, and a real one would not: only the latest records, so that a long
// run costs no more memory than a short one.
#pragma once

#include <cstddef>
#include <deque>
#include <utility>

namespace sim
{

constexpr size_t kRecordsKept = 4096;

template <class T>
void Keep(std::deque<T>& records, T record)
{
    if (records.size() == kRecordsKept)
        records.pop_front();
    records.push_back(std::move(record));
}

// Also gives back the memory, which clear() keeps in part.
template <class T>
void Forget(std::deque<T>& records)
{
    std::deque<T>().swap(records);
}

} // namespace sim
