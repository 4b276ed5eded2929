// A value that one thread writes and another reads whole, without ordering: an atomic with relaxed
// loads and stores that can still be copied (a copy takes the value at that moment).
#pragma once

#include <atomic>

template <typename T>
class RelaxedAtomic
{
public:
    RelaxedAtomic() = default;
    RelaxedAtomic(T initial) : value(initial) {}
    RelaxedAtomic(const RelaxedAtomic &other) : value(other.load()) {}
    RelaxedAtomic &operator=(const RelaxedAtomic &other)
    {
        store(other.load());
        return *this;
    }

    T load() const { return value.load(std::memory_order_relaxed); }
    void store(T newValue) { value.store(newValue, std::memory_order_relaxed); }

private:
    std::atomic<T> value{};
};
