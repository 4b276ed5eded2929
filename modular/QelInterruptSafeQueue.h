// A first-in first-out queue over a fixed pool of nodes allocated at construction: pushes prepend
// to an incoming list, a pop that finds nothing outgoing reverses the whole incoming list at once.
// Neither pushing nor popping allocates; a push with no free node is refused and counted.
#pragma once

#include <stddef.h>
#include <stdint.h>

template <typename T>
class QelInterruptSafeQueue
{
public:
    explicit QelInterruptSafeQueue(size_t newCapacity)
        : nodes(new Node[newCapacity]),
          capacity(newCapacity)
    {
        for (size_t i = 0; i < capacity; ++i)
        {
            nodes[i].next = freeList;
            freeList = &nodes[i];
        }
    }
    ~QelInterruptSafeQueue() { delete[] nodes; }
    QelInterruptSafeQueue(const QelInterruptSafeQueue &) = delete;
    QelInterruptSafeQueue &operator=(const QelInterruptSafeQueue &) = delete;

    bool push(const T &value)
    {
        Node *node = freeList;
        if (node == nullptr)
        {
            ++refused;
            return false;
        }
        freeList = node->next;
        node->value = value;
        node->next = incoming;
        incoming = node;
        return true;
    }

    bool pop(T &out)
    {
        Node *node = outgoingFirst;
        if (node != nullptr)
        {
            outgoingFirst = node->next;
            if (node == outgoingLast)
                outgoingFirst = outgoingLast = nullptr;
        }
        else
        {
            Node *taken = incoming;
            incoming = nullptr;
            if (taken == nullptr)
                return false;
            // Newest first becomes oldest first; the oldest leaves now, the rest wait.
            Node *const newest = taken;
            Node *reversed = nullptr;
            for (Node *n = taken; n != nullptr;)
            {
                Node *next = n->next;
                n->next = reversed;
                reversed = n;
                n = next;
            }
            node = reversed;
            outgoingFirst = node->next;
            outgoingLast = outgoingFirst != nullptr ? newest : nullptr;
        }
        out = node->value;
        node->next = freeList;
        freeList = node;
        return true;
    }

    size_t getCapacity() const { return capacity; }
    uint64_t refusedCount() const { return refused; }

private:
    struct Node
    {
        Node *next = nullptr;
        T value{};
    };

    Node *freeList = nullptr;
    Node *incoming = nullptr;
    Node *outgoingFirst = nullptr;
    Node *outgoingLast = nullptr;
    Node *nodes = nullptr;
    size_t capacity = 0;
    uint64_t refused = 0;
};
