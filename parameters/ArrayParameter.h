// A named, indexed container of elements in a module's parameter list. The owning module fills
// and reads `elements` itself; every value operation is a no-op and nothing is saved.
#pragma once

#include "parameters/NumberlessParameter.h"

#include <string>
#include <type_traits>
#include <vector>

template <typename T>
class ArrayParameter : public NumberlessParameter
{
    static_assert(std::is_trivially_copyable<T>::value, "elements are copied bytewise");

public:
    int getIndex() const override { return index; }
    const char *getName() const override { return name.c_str(); }
    std::string getValueString() const override { return std::string(); }
    void setValueString(const char *) override {}
    std::string getDisplayText() const override { return std::string(); }
    std::unique_ptr<Parameter> clone() const override
    {
        return std::make_unique<ArrayParameter>(*this);
    }
    std::unique_ptr<Parameter> cloneAs(int newIndex, const char *newName) const override
    {
        auto copy = std::make_unique<ArrayParameter>(*this);
        copy->index = newIndex;
        copy->name = newName != nullptr ? newName : "";
        return copy;
    }

    void *userData = nullptr; // the owner's; not owned, copied by clones
    int index = 0;
    std::string name;
    std::vector<T> elements;
};

extern template class ArrayParameter<float>;
extern template class ArrayParameter<int>;
