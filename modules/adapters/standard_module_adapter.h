// Makes a StandardModule subclass T a callback-based module type: create_standard_module<T> is the
// type's creator, and the eight per-class callbacks it installs forward each engine call to T's
// virtual operation. Record and object share one zero-filled block, the object right after the
// record, so the engine frees both with module_free.
//
// T declares `typeName` and either `inputCount` and `outputCount` or a readPortCounts override.
#pragma once

#include "modular/StandardModule.h"
#include "modular/module.h"

#include <istream>
#include <new>
#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <type_traits>

namespace standard_module_adapter
{
template <typename T, typename = void>
struct HasPortConstants : std::false_type
{
};

template <typename T>
struct HasPortConstants<T, std::void_t<decltype(T::inputCount), decltype(T::outputCount)>>
    : std::true_type
{
};

template <typename T>
T *object(t_module *m)
{
    return reinterpret_cast<T *>(reinterpret_cast<char *>(m) + sizeof(t_module));
}

// Leaves "can't create <type> from "<text>": <reason>" in the last-error text.
void failed(const char *typeName, const char *text, const char *reason);
// First pass, for a class that reads its port counts: skips rate and block size, then asks the
// object. False (the reason left by failed()) when the counts cannot be read.
bool readPortCounts(StandardModule *x, const char *text, const char *typeName, int &inputs,
                    int &outputs);
// Names the type, binds the object, runs setup and names the instance. On a failure or an
// exception the record is freed (through its destroy callback) before it answers or rethrows.
bool configure(t_module *m, StandardModule *x, const char *text, const char *typeName,
               t_load_state_function defaultLoadState);
} // namespace standard_module_adapter

template <typename T>
void standard_module_process(t_module *m, int n)
{
    standard_module_adapter::object<T>(m)->processSplit(n, true);
}

// release, then the destructor in place; module_free frees the block afterwards.
template <typename T>
void standard_module_destroy(t_module *m)
{
    T *x = standard_module_adapter::object<T>(m);
    x->release();
    x->~T();
}

template <typename T>
int standard_module_load_state(t_module *m, std::istream &in)
{
    T *x = standard_module_adapter::object<T>(m);
    const t_load_state_function reader = x->getSavedLoadState();
    const int result = reader != nullptr ? reader(m, in) : 0;
    x->stateLoaded();
    return result;
}

template <typename T>
void standard_module_reset(t_module *m)
{
    standard_module_adapter::object<T>(m)->resetSmoothing();
}

template <typename T>
int standard_module_set_data(t_module *m, const void *data, intptr_t length)
{
    return standard_module_adapter::object<T>(m)->setData(data, length);
}

template <typename T>
void standard_module_parameter_changed(t_module *m, int id, intptr_t how)
{
    standard_module_adapter::object<T>(m)->parameterChanged(id, how);
}

template <typename T>
int standard_module_accepts_message(t_module *m, int kind, ...)
{
    return standard_module_adapter::object<T>(m)->acceptsMessage(kind);
}

// The class takes the payload from the list in order.
template <typename T>
int standard_module_handle_message(t_module *m, int kind, ...)
{
    va_list args;
    va_start(args, kind);
    const int handled = standard_module_adapter::object<T>(m)->handleMessage(kind, args);
    va_end(args);
    return handled != 0 ? 1 : 0;
}

namespace standard_module_adapter
{
template <typename T>
bool portCounts(T *x, const char *text, int &inputs, int &outputs)
{
    if constexpr (HasPortConstants<T>::value)
    {
        (void)x;
        (void)text;
        inputs = T::inputCount;
        outputs = T::outputCount;
        return true;
    }
    else
        return readPortCounts(x, text, T::typeName, inputs, outputs);
}

template <typename T>
void installCallbacks(t_module *m)
{
    m->process = standard_module_process<T>;
    m->reset = standard_module_reset<T>;
    m->parameter_changed = standard_module_parameter_changed<T>;
    m->destroy = standard_module_destroy<T>;
    m->handle_message = standard_module_handle_message<T>;
    m->accepts_message = standard_module_accepts_message<T>;
    m->load_state = standard_module_load_state<T>;
    m->set_data = standard_module_set_data<T>;
}
} // namespace standard_module_adapter

// The record of a new T built from the creation text "<rate> <block size> <T's arguments>
// <instance name>", or null (reason in the last-error text) when the text cannot be read. An
// exception from T's constructor or setup frees the block and goes on to the caller.
template <typename T>
t_module *create_standard_module(const char *text)
{
    namespace adapter = standard_module_adapter;
    static_assert(std::is_base_of<StandardModule, T>::value, "a StandardModule subclass");
    static_assert(alignof(T) <= alignof(max_align_t) && sizeof(t_module) % alignof(T) == 0,
                  "the object is aligned right after the record");
    if (text == nullptr)
    {
        adapter::failed(T::typeName, "", "no creation text");
        return nullptr;
    }
    void *block = calloc(1, sizeof(t_module) + sizeof(T));
    if (block == nullptr)
    {
        adapter::failed(T::typeName, text, "out of memory");
        return nullptr;
    }
    t_module *m = static_cast<t_module *>(block);
    T *x = nullptr;
    bool counted = false;
    int inputs = 0, outputs = 0;
    try
    {
        x = new (adapter::object<T>(m)) T();
        counted = adapter::portCounts(x, text, inputs, outputs);
    }
    catch (...)
    {
        if (x != nullptr)
            x->~T();
        free(block);
        throw;
    }
    if (!counted)
    {
        x->~T();
        free(block);
        return nullptr;
    }
    module_init(m, inputs, outputs);
    const t_load_state_function defaultLoadState = m->load_state;
    adapter::installCallbacks<T>(m);
    return adapter::configure(m, x, text, T::typeName, defaultLoadState) ? m : nullptr;
}
