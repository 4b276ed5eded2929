#include "qelbase/juce5/BitmapIdentity.h"

#include "qelbase/juce5/LuaComponent.h"

#include <atomic>

namespace qel
{
namespace
{
std::atomic<uint64_t> lastIdentity{0};
// Made as the library loads (see noImage in Bitmaps.cpp).
const juce::Identifier identityKey("qelBitmapIdentity");
} // namespace

uint64_t bitmapIdentity(const juce::Image &image)
{
    juce::NamedValueSet *properties = image.getProperties();
    if (properties == nullptr)
        return 0;
    if (const juce::var *known = properties->getVarPointer(identityKey))
        return (uint64_t)(juce::int64)*known;
    const uint64_t identity = ++lastIdentity;
    properties->set(identityKey, (juce::int64)identity);
    return identity;
}

void LuaComponent::addEditableBitmap(const juce::Image &image)
{
    if (const uint64_t identity = bitmapIdentity(image))
        editableBitmaps.insert(identity);
}

bool LuaComponent::isEditableBitmap(const juce::Image &image) const
{
    const uint64_t identity = bitmapIdentity(image);
    return identity != 0 && editableBitmaps.count(identity) != 0;
}
} // namespace qel
