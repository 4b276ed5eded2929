#include "qelbase/juce5/BitmapCache.h"

#include "platform/critical_section_lock.h"

namespace qel
{
namespace
{
// Made by the process's static initialisation, before any script runs.
BitmapCache processCache;
} // namespace

BitmapCache &BitmapCache::instance()
{
    return processCache;
}

BitmapCache::BitmapCache() : lock(critical_section_create()) {}

BitmapCache::~BitmapCache()
{
    {
        CriticalSectionLock held(lock);
        imagesByName.clear();
        cachedImages.clear();
        editableFlags.clear();
        tags.clear();
    }
    critical_section_delete(lock);
}

void BitmapCache::store(const std::string &name, const juce::Image &image, bool editable,
                        const std::optional<std::string> &tag)
{
    CriticalSectionLock held(lock);
    juce::ImagePixelData *pixels = image.getPixelData();
    if (pixels != nullptr)
        cachedImages.emplace(pixels, image);
    imagesByName[name] = pixels;
    editableFlags[pixels] = editable;
    if (tag)
        tags[name] = *tag;
}

std::optional<BitmapCache::Entry> BitmapCache::find(const std::string &name)
{
    CriticalSectionLock held(lock);
    const auto named = imagesByName.find(name);
    if (named == imagesByName.end())
        return std::nullopt;
    Entry entry;
    if (named->second != nullptr)
    {
        entry.image = cachedImages.at(named->second);
        const auto flag = editableFlags.find(named->second);
        entry.editable = flag != editableFlags.end() && flag->second;
    }
    const auto tag = tags.find(name);
    if (tag != tags.end())
        entry.tag = tag->second;
    return entry;
}
} // namespace qel
