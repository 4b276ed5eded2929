// The bitmaps that the editors of every plug-in instance of the process share by name. Nothing
// stored is ever dropped before the process ends: a name's earlier image stays alive when the name
// gets a new one, and it holds no part of JUCE's GUI runtime, which may end and start again.
#pragma once

#include "platform/critical_section.h"

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <optional>
#include <string>

namespace qel
{
class BitmapCache
{
public:
    struct Entry
    {
        juce::Image image; // null when the name was stored without one
        bool editable = false;
        std::optional<std::string> tag;
    };

    static BitmapCache &instance();

    // Without a tag the name keeps the tag it had.
    void store(const std::string &name, const juce::Image &image, bool editable,
               const std::optional<std::string> &tag);
    std::optional<Entry> find(const std::string &name);

    BitmapCache();
    ~BitmapCache();
    BitmapCache(const BitmapCache &) = delete;
    BitmapCache &operator=(const BitmapCache &) = delete;

private:
    t_critical_section *lock;
    std::map<std::string, juce::ImagePixelData *> imagesByName;
    // Every image ever stored, held here so that it lives on.
    std::map<juce::ImagePixelData *, juce::Image> cachedImages;
    std::map<juce::ImagePixelData *, bool> editableFlags;
    std::map<std::string, std::string> tags;
};
} // namespace qel
