// A test-only creator for class-based modules: places a StandardModule subclass in one block
// right after its module record, installs thunks in the record's slots and reads the creation
// text (sample rate, buffer size, the class's own arguments, instance name), so tests drive
// classes through real records.
#pragma once

#include "modular/StandardModule.h"
#include "modular/module.h"

#include <assert.h>
#include <new>
#include <sstream>
#include <stdarg.h>
#include <stdlib.h>
#include <string>
#include <type_traits>

namespace test_standard_module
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

template <typename T, typename = void>
struct HasTypeName : std::false_type
{
};

template <typename T>
struct HasTypeName<T, std::void_t<decltype(T::typeName)>> : std::true_type
{
};

template <typename T>
T *object(t_module *m)
{
    return reinterpret_cast<T *>(reinterpret_cast<char *>(m) + sizeof(t_module));
}

template <typename T>
void process(t_module *m, int n)
{
    object<T>(m)->processSplit(n, true);
}

template <typename T>
void destroy(t_module *m)
{
    T *x = object<T>(m);
    x->release();
    x->~T();
}

template <typename T>
int loadState(t_module *m, std::istream &in)
{
    T *x = object<T>(m);
    const t_load_state_function reader = x->getSavedLoadState();
    const int result = reader != nullptr ? reader(m, in) : 0;
    x->stateLoaded();
    return result;
}

template <typename T>
void reset(t_module *m)
{
    object<T>(m)->resetSmoothing();
}

template <typename T>
void parameterChanged(t_module *m, int id, intptr_t how)
{
    object<T>(m)->parameterChanged(id, how);
}

template <typename T>
int acceptsMessage(t_module *m, int kind, ...)
{
    return object<T>(m)->acceptsMessage(kind);
}

template <typename T>
int handleMessage(t_module *m, int kind, ...)
{
    va_list args;
    va_start(args, kind);
    const int result = object<T>(m)->handleMessage(kind, args);
    va_end(args);
    return result & 0xFF;
}

template <typename T>
int setData(t_module *m, const void *data, intptr_t length)
{
    return object<T>(m)->setData(data, length);
}
} // namespace test_standard_module

// The record of a new T made from the creation text; `typeName` stands in for T::typeName.
template <typename T>
t_module *create_test_standard_module(const char *text, const char *typeName = nullptr)
{
    namespace tsm = test_standard_module;
    static_assert(std::is_base_of<StandardModule, T>::value, "a StandardModule subclass");
    static_assert(sizeof(t_module) % alignof(T) == 0, "the object is aligned after the record");
    auto *m = (t_module *)calloc(1, sizeof(t_module) + sizeof(T));
    if (m == nullptr)
        return nullptr;
    T *x = new (tsm::object<T>(m)) T();
    // The shared idle slot finds the StandardModule part right after the record.
    assert((void *)static_cast<StandardModule *>(x) == (void *)x);

    unsigned inputs = 0, outputs = 0;
    if constexpr (tsm::HasPortConstants<T>::value)
    {
        inputs = (unsigned)T::inputCount;
        outputs = (unsigned)T::outputCount;
    }
    else
    {
        std::istringstream counts{std::string(text)};
        unsigned rate = 0;
        int blockSize = 0;
        counts >> rate >> blockSize;
        x->readPortCounts(counts, inputs, outputs);
    }
    module_init(m, (int)inputs, (int)outputs);
    const t_load_state_function defaultLoadState = m->load_state;
    m->process = tsm::process<T>;
    m->reset = tsm::reset<T>;
    m->parameter_changed = tsm::parameterChanged<T>;
    m->destroy = tsm::destroy<T>;
    m->handle_message = tsm::handleMessage<T>;
    m->accepts_message = tsm::acceptsMessage<T>;
    m->load_state = tsm::loadState<T>;
    m->set_data = tsm::setData<T>;
    const char *type = typeName;
    if constexpr (tsm::HasTypeName<T>::value)
        if (type == nullptr)
            type = T::typeName;

    std::istringstream in{std::string(text)};
    unsigned rate = 0;
    int blockSize = 0;
    in >> rate >> blockSize;
    x->bind(m, (int)rate, defaultLoadState);
    x->setup(in);
    std::string name;
    in >> name;
    module_set_names(m, type != nullptr ? type : "test_module", name.c_str());
    return m;
}

// The T after a record made by create_test_standard_module<T>.
template <typename T>
T *test_standard_module_object(t_module *m)
{
    return test_standard_module::object<T>(m);
}
