// Typefaces read from the font files of a folder: a font named "Family|/some/folder" draws with
// the TrueType, Type 1 and PCF files found below that folder instead of the installed fonts.
// Glyph outlines are converted on first use; each folder is scanned once per process.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qel
{
class FreetypeFaceCollection;

class FreetypeTypeface : public juce::CustomTypeface
{
public:
    FreetypeTypeface() = default;
    ~FreetypeTypeface() override = default;

    // Asks the family's bold face first, whatever style this typeface was made for: text of
    // every style draws with the bold file's glyphs when the family has one.
    bool loadGlyphIfPossible(juce::juce_wchar character) override;

    FreetypeFaceCollection *collection = nullptr; // of the typeface's folder; not owned
};

// A new typeface for a font whose typeface name holds "|" (family before it, folder after it).
// A folder without a usable file gives a typeface without name and glyphs.
juce::Typeface::Ptr createFreetypeTypeface(const juce::Font &font);
} // namespace qel
