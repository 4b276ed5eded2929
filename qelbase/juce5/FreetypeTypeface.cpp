/*
 * Builds JUCE typefaces from font files with FreeType. createFreetypeTypeface splits the font's
 * name into family and folder, finds or scans the collection of that folder and takes the ascent
 * from the matching face. Glyphs follow later through loadGlyphIfPossible, one converted outline
 * at a time. A collection keeps a single face open and swaps it when another family or style is
 * asked for, so both paths hold the one font lock from getFace until they are done with the face.
 */
#include "qelbase/juce5/FreetypeTypeface.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <map>
#include <memory>
#include <stdint.h>
#include <string>

namespace qel
{
namespace
{
// Style index: bold + 2 * italic.
constexpr int styleCount = 4;

// One family's files, with file and faceIndex sharing the style index. The face index picks a face
// within a file that holds several.
struct FreetypeFamily
{
    juce::String name;
    juce::String file[styleCount]; // empty where no file has that style
    int32_t faceIndex[styleCount] = {};
};

// The height of the face's em box in font units: the ascender to the descender, or, for a face
// that gives both the same value, its units per em. 0 when neither is usable.
double faceHeight(FT_Face face)
{
    // The descender is normally negative: 800 and -200 give a height of 1000.
    if (face->ascender != face->descender)
        return (double)face->ascender - (double)face->descender;
    return (double)face->units_per_EM;
}

juce::Point<float> pointAt(const FT_Outline &outline, int index, double scale)
{
    const FT_Vector &v = outline.points[index];
    // FreeType's y axis points up and JUCE's down, hence the changed sign.
    return {(float)((double)v.x * scale), (float)(-(double)v.y * scale)};
}

int tagAt(const FT_Outline &outline, int index)
{
    return FT_CURVE_TAG(outline.tags[index]);
}

// The outline as a path, in em units with y downwards; false for a malformed cubic segment.
bool convertOutline(const FT_Outline &outline, double scale, juce::Path &path)
{
    int start = 0;
    for (int c = 0; c < outline.n_contours; ++c)
    {
        // A contour entry is the index of its last point, inclusive, so the next contour starts
        // one after it. The check below keeps the indices rising and inside the point array.
        const int end = outline.contours[c];
        if (end < start || end >= outline.n_points)
            return false;
        for (int p = start; p <= end; ++p)
        {
            const juce::Point<float> point = pointAt(outline, p, scale);
            const int tag = tagAt(outline, p);
            if (p == start)
            {
                if (tag == FT_CURVE_TAG_CONIC)
                {
                    // A contour may start with a control point. The path then starts at the last
                    // point if that one is on the curve, otherwise halfway between the two control
                    // points.
                    juce::Point<float> first = pointAt(outline, end, scale);
                    if (tagAt(outline, end) != FT_CURVE_TAG_ON)
                        first = (point + first) * 0.5f;
                    path.startNewSubPath(first);
                }
                else
                    path.startNewSubPath(point);
            }
            if (tag == FT_CURVE_TAG_ON)
            {
                if (p != start)
                    path.lineTo(point);
            }
            else if (tag == FT_CURVE_TAG_CONIC)
            {
                const int next = p == end ? start : p + 1;
                // Two conic control points in a row imply a curve point halfway between them:
                // controls at x 0 and 10 meet at 5. The second one is left for the next round as a
                // control of its own. A real curve point is used up here by the extra step. After
                // the last point the contour wraps to its start.
                juce::Point<float> to = pointAt(outline, next, scale);
                if (tagAt(outline, next) == FT_CURVE_TAG_CONIC)
                    to = (point + to) * 0.5f;
                else
                    ++p;
                path.quadraticTo(point, to);
            }
            else
            {
                const int second = p + 1;
                const int target = p == end - 1 ? start : p + 2;
                // A cubic segment needs two control points and then a curve point, which may be
                // the contour's first. The test of p against end comes first, so that no tag past
                // the contour is read.
                if (p >= end || tagAt(outline, second) != FT_CURVE_TAG_CUBIC ||
                    tagAt(outline, target) != FT_CURVE_TAG_ON)
                    return false;
                path.cubicTo(point, pointAt(outline, second, scale),
                             pointAt(outline, target, scale));
                // Together with the loop's own step this passes all three points of the segment.
                p += 2;
            }
        }
        path.closeSubPath();
        start = end + 1;
    }
    return true;
}
} // namespace

// The font files of one folder by family and style, with the one face currently open.
class FreetypeFaceCollection
{
public:
    FreetypeFaceCollection()
    {
        // Without a library openFace returns null, so the collection finds no fonts and the
        // typefaces stay empty.
        if (FT_Init_FreeType(&library) != 0)
            library = nullptr;
    }
    ~FreetypeFaceCollection()
    {
        // The face goes before the library it belongs to, since FT_Done_FreeType would free it
        // too.
        if (cachedFace != nullptr)
            FT_Done_Face(cachedFace);
        if (library != nullptr)
            FT_Done_FreeType(library);
    }
    FreetypeFaceCollection(const FreetypeFaceCollection &) = delete;
    FreetypeFaceCollection &operator=(const FreetypeFaceCollection &) = delete;

    void scanFolder(const juce::String &path);
    FreetypeFamily *findFamily(const juce::String &name, bool create);
    FT_Face getFace(const juce::String &family, bool bold, bool italic);
    bool loadGlyph(juce::juce_wchar character, const juce::String &family, bool bold, bool italic,
                   juce::CustomTypeface &typeface);

private:
    void scanFile(const juce::String &path);
    FT_Face openFace(const juce::String &path, int index) const;

    FT_Library library = nullptr;
    // Null together with a remembered family and style means that their lookup failed.
    FT_Face cachedFace = nullptr;
    juce::String cachedFamily;
    bool cachedBold = false, cachedItalic = false;
    juce::OwnedArray<FreetypeFamily> families;
};

namespace
{
// The font lock and the collections by folder text, alive for the whole process.
struct FaceCollections
{
    ~FaceCollections()
    {
        const juce::ScopedLock held(lock);
        byFolder.clear();
    }
    juce::CriticalSection lock;
    // Typefaces keep plain pointers to these collections, so an entry must not be removed or
    // replaced while the process runs.
    std::map<std::string, std::unique_ptr<FreetypeFaceCollection>> byFolder;
};

FaceCollections faceCollections;

bool addGlyphFromFace(FT_Face face, juce::CustomTypeface &typeface, juce::juce_wchar character)
{
    const FT_UInt glyph = FT_Get_Char_Index(face, (FT_ULong)character);
    // Unscaled loading keeps points, advance and kerning in font units, so that one factor, 1 /
    // height, fits them all. A glyph that is not an outline is refused.
    if (FT_Load_Glyph(face, glyph,
                      FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_TRANSFORM) != 0 ||
        face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return false;
    const double height = faceHeight(face);
    if (height == 0)
        return false;
    const double scale = 1.0 / height;
    juce::Path path;
    if (!convertOutline(face->glyph->outline, scale, path))
        return false;
    // Added before the kerning pairs below, which attach to an existing glyph.
    typeface.addGlyph(character, path, (float)((double)face->glyph->metrics.horiAdvance * scale));
    if (FT_HAS_KERNING(face))
    {
        FT_UInt other = 0;
        // Tries each character of the face as the right-hand neighbour of this one; the walk ends
        // when FreeType reports glyph 0.
        for (FT_ULong code = FT_Get_First_Char(face, &other); other != 0;
             code = FT_Get_Next_Char(face, code, &other))
        {
            FT_Vector kerning{};
            if (FT_Get_Kerning(face, glyph, other, FT_KERNING_UNSCALED, &kerning) == 0 &&
                kerning.x != 0)
                typeface.addKerningPair(character, (juce::juce_wchar)code,
                                        (float)((double)kerning.x * scale));
        }
    }
    return true;
}
} // namespace

// Returns null on failure; otherwise the caller owns the face and ends it with FT_Done_Face.
FT_Face FreetypeFaceCollection::openFace(const juce::String &path, int index) const
{
    FT_Face face = nullptr;
    if (library == nullptr || FT_New_Face(library, path.toRawUTF8(), index, &face) != 0)
        return nullptr;
    return face;
}

void FreetypeFaceCollection::scanFile(const juce::String &path)
{
    // Face 0 is opened only to learn how many faces the file holds.
    FT_Face first = openFace(path, 0);
    if (first == nullptr)
        return;
    const FT_Long count = first->num_faces;
    FT_Done_Face(first);
    for (FT_Long i = 0; i < count; ++i)
    {
        FT_Face face = openFace(path, (int)i);
        if (face == nullptr)
            continue;
        if (FT_IS_SCALABLE(face) && face->family_name != nullptr)
        {
            FreetypeFamily *family = findFamily(juce::String::fromUTF8(face->family_name), true);
            const int style = ((face->style_flags & FT_STYLE_FLAG_BOLD) != 0 ? 1 : 0) +
                              ((face->style_flags & FT_STYLE_FLAG_ITALIC) != 0 ? 2 : 0);
            // The first file found for a family and style is kept; later ones are ignored. A new
            // family always gets its first file here, so none is left without one.
            if (family->file[style].isEmpty())
            {
                family->file[style] = path;
                family->faceIndex[style] = (int32_t)i;
            }
        }
        FT_Done_Face(face);
    }
}

void FreetypeFaceCollection::scanFolder(const juce::String &path)
{
    if (path.isEmpty())
        return;
    // A relative path is taken from the current working directory, an absolute one as it stands.
    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile(path);
    if (!folder.isDirectory())
        return;
    // A link back into the folder is followed once, never round the cycle again.
    for (const juce::DirectoryEntry &entry : juce::RangedDirectoryIterator(
             folder, true, "*", juce::File::findFiles, juce::File::FollowSymlinks::noCycles))
    {
        const juce::File file = entry.getFile();
        const juce::String extension = file.getFileExtension().toLowerCase();
        if (extension == ".ttf" || extension == ".pfb" || extension == ".pcf")
            scanFile(file.getFullPathName());
    }
}

// Matches the exact name, case included. The collection owns the result, whose address stays the
// same as more families are added.
FreetypeFamily *FreetypeFaceCollection::findFamily(const juce::String &name, bool create)
{
    for (FreetypeFamily *family : families)
        if (family->name == name)
            return family;
    if (!create)
        return nullptr;
    auto *family = families.add(new FreetypeFamily);
    family->name = name;
    return family;
}

// The collection owns the returned face, which is valid only until a call for another family or
// style closes it. Call it with the font lock held.
FT_Face FreetypeFaceCollection::getFace(const juce::String &family, bool bold, bool italic)
{
    if (family == cachedFamily && bold == cachedBold && italic == cachedItalic)
        return cachedFace;
    if (cachedFace != nullptr)
        FT_Done_Face(cachedFace);
    cachedFace = nullptr;
    // The key is stored before the lookup, so a failure is remembered too and the same request
    // does not open files again.
    cachedFamily = family;
    cachedBold = bold;
    cachedItalic = italic;
    const FreetypeFamily *record = findFamily(family, false);
    if (record == nullptr)
        return nullptr;
    const int wanted = (bold ? 1 : 0) + (italic ? 2 : 0);
    int style = wanted ^ 3;
    // Flipping bits tries the wanted style, then the other weight, then the other slant, then
    // both. For bold, index 1, the order is 1, 0, 3, 2: bold, regular, bold italic, italic.
    for (int alternative = 0; alternative < styleCount; ++alternative)
        if (record->file[wanted ^ alternative].isNotEmpty())
        {
            style = wanted ^ alternative;
            break;
        }
    cachedFace = openFace(record->file[style], record->faceIndex[style]);
    if (cachedFace == nullptr)
        return nullptr;
    // A font without a Unicode table, such as a symbol font, uses its first one, and characters
    // are then looked up by that table's codes.
    if (FT_Select_Charmap(cachedFace, FT_ENCODING_UNICODE) != 0 && cachedFace->num_charmaps > 0)
        FT_Set_Charmap(cachedFace, cachedFace->charmaps[0]);
    return cachedFace;
}

bool FreetypeFaceCollection::loadGlyph(juce::juce_wchar character, const juce::String &family,
                                       bool bold, bool italic, juce::CustomTypeface &typeface)
{
    // Held until the glyph is converted, as another thread's getFace could close the face in
    // between.
    const juce::ScopedLock held(faceCollections.lock);
    FT_Face face = getFace(family, bold, italic);
    return face != nullptr && addGlyphFromFace(face, typeface, character);
}

bool FreetypeTypeface::loadGlyphIfPossible(juce::juce_wchar character)
{
    // The name is the bare family that setCharacteristics stored. A family without a bold file
    // falls back through getFace's order, to regular first.
    return collection != nullptr && collection->loadGlyph(character, getName(), true, false, *this);
}

juce::Typeface::Ptr createFreetypeTypeface(const juce::Font &font)
{
    auto *typeface = new FreetypeTypeface;
    // Taken into the counted pointer at once, so the typeface is freed if something below throws.
    juce::Typeface::Ptr result(typeface);
    const juce::ScopedLock held(faceCollections.lock);
    const juce::String name = font.getTypefaceName();
    const juce::String family = name.upToFirstOccurrenceOf("|", false, false);
    const juce::String folder = name.fromFirstOccurrenceOf("|", false, false);
    // Keyed by the folder's text as written, so two spellings of one folder are scanned
    // separately. The reference lets the new collection be stored straight into the map.
    std::unique_ptr<FreetypeFaceCollection> &collection =
        faceCollections.byFolder[folder.toStdString()];
    if (collection == nullptr)
    {
        collection = std::make_unique<FreetypeFaceCollection>();
        collection->scanFolder(folder);
    }
    typeface->collection = collection.get();
    if (FT_Face face = collection->getFace(family, font.isBold(), font.isItalic()))
    {
        const double height = faceHeight(face);
        // The ascent is a share of the face height: ascender 800 of height 1000 gives 0.8,
        // matching the scale of the glyph outlines.
        if (height != 0)
            typeface->setCharacteristics(family, (float)((double)face->ascender / height),
                                         font.isBold(), font.isItalic(), ' ');
    }
    return result;
}
} // namespace qel
