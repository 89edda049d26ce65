// The doubly linked list behind the section lists and the command queue. A node stays where it is until it is
// removed, so a pointer to it can serve as a cursor.
//
// The type says who owns the data: a List<std::unique_ptr<T>> frees an element with its node, a List<T*>
// keeps it. Searches compare addresses and take the first node from the head. Nothing here throws, and
// nothing here locks: callers hold the lock of the motion core.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

namespace ravo
{

// 0 while some list is being relinked or searched. A hint for the motion task, not a lock.
inline std::atomic<int> g_ListFree{1};

inline void List_Lock() noexcept
{
    g_ListFree.store(0, std::memory_order_relaxed);
}

inline void List_Unlock() noexcept
{
    g_ListFree.store(1, std::memory_order_relaxed);
}

template <class Handle>
struct ListNode
{
    ListNode* prev;
    ListNode* next;
    Handle data;
};

template <class Handle>
struct List
{
    using Node = ListNode<Handle>;
    using Data = typename std::pointer_traits<Handle>::element_type;

    Node* head = nullptr;
    Node* tail = nullptr;
    uint32_t count = 0;

    List() = default;
    List(List&& other) noexcept { Swap(other); }
    ~List() { List_Clear(*this); }

    List& operator=(List&& other) noexcept
    {
        List(std::move(other)).Swap(*this);
        return *this;
    }

    // Links a new node between two neighbours, either of which may be missing. False without memory.
    bool Link(Node* prev, Node* next, Handle data) noexcept
    {
        auto* node = new (std::nothrow) Node{prev, next, std::move(data)};
        if (node == nullptr)
            return false;
        List_Lock();
        (prev != nullptr ? prev->next : head) = node;
        (next != nullptr ? next->prev : tail) = node;
        ++count;
        List_Unlock();
        return true;
    }

    std::unique_ptr<Node> Unlink(Node* node) noexcept
    {
        List_Lock();
        (node == head ? head : node->prev->next) = node->next;
        (node == tail ? tail : node->next->prev) = node->prev;
        --count;
        List_Unlock();
        return std::unique_ptr<Node>(node);
    }

private:
    void Swap(List& other) noexcept
    {
        std::swap(head, other.head);
        std::swap(tail, other.tail);
        std::swap(count, other.count);
    }
};

// The element that a node carries; null for no node.
template <class Handle>
typename List<Handle>::Data* List_DataOf(const ListNode<Handle>* node) noexcept
{
    return node != nullptr ? std::to_address(node->data) : nullptr;
}

template <class Handle>
void List_Clear(List<Handle>& list) noexcept
{
    List_Lock();
    auto* node = std::exchange(list.head, nullptr);
    list.tail = nullptr;
    list.count = 0;
    List_Unlock();
    while (node != nullptr)
        delete std::exchange(node, node->next);
}

// A list is empty from its construction on; initialising it again loses none of its nodes.
template <class Handle>
void List_Init(List<Handle>& list) noexcept
{
    List_Clear(list);
}

template <class Handle>
uint32_t List_GetCount(const List<Handle>& list) noexcept
{
    return list.count;
}

template <class Handle>
uint32_t List_CountNodes(const List<Handle>& list) noexcept
{
    uint32_t count = 0;
    for (const auto* node = list.head; node != nullptr; node = node->next)
        ++count;
    return count;
}

// Null past the end.
template <class Handle>
ListNode<Handle>* List_NodeAt(const List<Handle>& list, uint32_t index) noexcept
{
    List_Lock();
    auto* node = list.head;
    for (; node != nullptr && index != 0; --index)
        node = node->next;
    List_Unlock();
    return node;
}

template <class Handle>
typename List<Handle>::Data* List_DataAt(const List<Handle>& list, uint32_t index) noexcept
{
    return List_DataOf(List_NodeAt(list, index));
}

template <class Handle>
ListNode<Handle>* List_FindNode(const List<Handle>& list, const typename List<Handle>::Data* data) noexcept
{
    List_Lock();
    auto* node = list.head;
    while (node != nullptr && List_DataOf(node) != data)
        node = node->next;
    List_Unlock();
    return node;
}

// -1 when no node holds the data.
template <class Handle>
int32_t List_IndexOf(const List<Handle>& list, const typename List<Handle>::Data* data) noexcept
{
    int32_t index = 0;
    for (const auto* node = list.head; node != nullptr; node = node->next, ++index)
    {
        if (List_DataOf(node) == data)
            return index;
    }
    return -1;
}

// The element after `data`; null when there is none.
template <class Handle>
typename List<Handle>::Data* List_NextData(const List<Handle>& list,
                                           const typename List<Handle>::Data* data) noexcept
{
    const auto* node = List_FindNode(list, data);
    return node != nullptr ? List_DataOf(node->next) : nullptr;
}

// The three insertions give false without memory, or when no node holds `existing`. An owned element that was
// not inserted is freed.
template <class Handle>
bool List_PushBack(List<Handle>& list, std::type_identity_t<Handle> data) noexcept
{
    return list.Link(list.tail, nullptr, std::move(data));
}

template <class Handle>
bool List_InsertBefore(List<Handle>& list, std::type_identity_t<Handle> data,
                       const typename List<Handle>::Data* existing) noexcept
{
    auto* node = List_FindNode(list, existing);
    return node != nullptr && list.Link(node->prev, node, std::move(data));
}

template <class Handle>
bool List_InsertAfter(List<Handle>& list, std::type_identity_t<Handle> data,
                      const typename List<Handle>::Data* existing) noexcept
{
    auto* node = List_FindNode(list, existing);
    return node != nullptr && list.Link(node, node->next, std::move(data));
}

// False when no node holds the data.
template <class Handle>
bool List_Remove(List<Handle>& list, const typename List<Handle>::Data* data) noexcept
{
    auto* node = List_FindNode(list, data);
    if (node == nullptr)
        return false;
    list.Unlink(node);
    return true;
}

} // namespace ravo
