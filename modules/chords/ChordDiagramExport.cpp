/*
 * Draws a chord on C as a marked keyboard and returns the table cell that includes the picture.
 * chordNames walks the chord's fields in name order, switching keys on or off in a Names record
 * while it grows two spellings, one typeset and one for the file. exportChordDiagrams appends a
 * circle per marked key to the fixed keyboard and uses the same file spelling on disk and in the
 * cell. Marks come from the fields, not the interval list, so extensions keep their octave.
 */
#include "modules/chords/ChordDiagramExport.h"

#include <array>
#include <initializer_list>
#include <stdio.h>
#include <vector>

namespace
{
constexpr int kKeyCount = 22; // semitones 0..21 above the low C

struct KeyMarker
{
    const char *cx;
    bool black;
};

// Indexed by semitone above C. A centre is the key's left edge plus half its width: 1 + 13.5 =
// 14.5 for the first white key, 16 + 9 = 25 for the first black one. The drawn keys 22 and 23 have
// no entry.
const KeyMarker kMarkers[kKeyCount] = {
    {"14.5", false}, {"25", true},     {"41.5", false},  {"58", true},  {"68.5", false},
    {"95.5", false}, {"104.5", true},  {"122.5", false}, {"136", true}, {"149.5", false},
    {"167.5", true}, {"176.5", false}, {"203.5", false}, {"214", true}, {"230.5", false},
    {"247", true},   {"257.5", false}, {"284.5", false}, {"293", true}, {"311.5", false},
    {"325", true},   {"338.5", false}};

// The keyboard: 14 white and 10 black keys. Lines shorter than 100 columns are padded with blanks
// to that width.
std::string keyboardTemplate()
{
    static const char *const kWhiteX[] = {"1",   "28",  "55",  "82",  "109", "136", "163",
                                          "190", "217", "244", "271", "298", "325", "352"};
    static const char *const kBlackX[] = {"16",  "49",  "95.5",  "127", "158.5",
                                          "205", "238", "284.5", "316", "347.5"};
    std::vector<std::string> lines = {
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>",
        "<!-- Keyboard of two octaves from C; the chord's tones are marked. -->",
        "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
        "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\" [",
        "\t<!ENTITY ns_svg \"http://www.w3.org/2000/svg\">",
        "\t<!ENTITY ns_xlink \"http://www.w3.org/1999/xlink\">",
        "]>",
        "<svg version=\"1.1\" id=\"Layer_1\" xmlns=\"&ns_svg;\" xmlns:xlink=\"&ns_xlink;\" "
        "width=\"380\" height=\"159.5\" viewBox=\"0 0 380 159.5\" overflow=\"visible\" "
        "enable-background=\"new 0 0 380 159.5\" xml:space=\"preserve\">",
        "<g>",
    };
    for (const char *x : kWhiteX)
        lines.push_back(std::string("\t<rect x=\"") + x +
                        "\" y=\"1\" fill=\"#FFFFFF\" stroke=\"#000000\" stroke-width=\"2\" "
                        "width=\"27\" height=\"157.5\"/>");
    // SVG paints in document order, so the black keys must follow the white ones to lie on top of
    // them.
    for (const char *x : kBlackX)
        lines.push_back(std::string("\t<rect x=\"") + x +
                        "\" y=\"1\" width=\"18\" height=\"108\"/>");
    // The svg element stays open; the caller appends the markers and the closing tag.
    lines.push_back("</g>");
    constexpr size_t kWidth = 100;
    std::string text;
    // The size is compared before subtracting because size_t would wrap round for a line longer
    // than kWidth.
    for (const std::string &line : lines)
        text += line + std::string(line.size() < kWidth ? kWidth - line.size() : 0, ' ') + '\n';
    return text;
}

// Black keys end at y = 109, so a white dot at 100 fits on them, and a black dot at 145 lies on
// the free lower part of a white key. The key must be below kKeyCount.
std::string markerLine(int key)
{
    const KeyMarker &m = kMarkers[key];
    if (m.black)
        return std::string("<circle fill=\"#FFFFFF\" cx=\"") + m.cx +
               "\" cy=\"100\" r=\"6.364\"/>\n";
    return std::string("<circle cx=\"") + m.cx + "\" cy=\"145\" r=\"9.546\"/>\n";
}

bool endsInDigit(const std::string &text)
{
    return !text.empty() && text.back() >= '0' && text.back() <= '9';
}

// Appends a numeric text, with a blank in the typeset name after a digit.
void appendNumber(std::string &typeset, std::string &file, const char *number)
{
    // The file spelling gets no blank: C7 followed by 13 is typeset C7 13 but filed as C713.
    if (endsInDigit(typeset))
        typeset += ' ';
    typeset += number;
    file += number;
}

struct Names
{
    std::string typeset = "C", file = "C";
    std::array<bool, kKeyCount> keys{};
    bool lacksThird = false;
};

// Extensions are marked in the upper octave: 14 is 2 + 12, 17 is 5 + 12, 21 is 9 + 12. The
// added-tone table switches off these same keys, so the seventh has to be applied before the added
// tones.
void applySeventh(Names &n, int32_t quality, int32_t seventh)
{
    auto mark = [&n](std::initializer_list<int> keys)
    {
        for (int k : keys)
            n.keys[k] = true;
    };
    switch (seventh)
    {
        case 1:
            mark({quality == 3 ? 9 : 10});
            appendNumber(n.typeset, n.file, "7");
            break;
        case 2:
            mark({11});
            n.typeset += "Maj7";
            n.file += "Maj7";
            break;
        case 3:
            mark({10, 14});
            appendNumber(n.typeset, n.file, "9");
            break;
        case 4:
            mark({11, 14});
            n.typeset += "Maj9";
            n.file += "Maj9";
            break;
        case 5:
            mark({10, 14, 17});
            appendNumber(n.typeset, n.file, "11");
            break;
        case 6:
            mark({10, 14, 21});
            appendNumber(n.typeset, n.file, "13");
            break;
        case 7:
            mark({11, 14, 21});
            n.typeset += "Maj13";
            n.file += "Maj13";
            break;
        case 8:
            mark({14});
            // Covers dim as well as m. The typeset name starts as C, so back() has a character to
            // read.
            if (n.typeset.back() == 'm')
                n.typeset += ' ';
            n.typeset += "add9";
            n.file += "add9";
            break;
        default:
            break;
    }
}

// An altered tone switches off the natural one and marks its neighbour: a ninth chord with b9
// loses key 14 and gains 13, while the 2 of a suspended second is a different key and stays.
void applyAddedTone(Names &n, int32_t tone, bool parenthesisedFlatFifth)
{
    struct Effect
    {
        int off, on; // -1: none
        const char *typeset, *file;
    };
    // Sharps are spelled d in the file name: # is special to TeX, and the name also stands in the
    // LaTeX cell.
    static const Effect kEffects[] = {{-1, -1, "", ""},
                                      {7, 6, "$\\flat$5", "b5"},
                                      {7, 8, "$\\sharp$5", "d5"},
                                      {-1, 9, "6", "6"},
                                      {14, 13, "$\\flat$9", "b9"},
                                      {-1, 14, "9", "9"},
                                      {14, 15, "$\\sharp$9", "d9"},
                                      {-1, 17, "11", "11"},
                                      {17, 18, "$\\sharp$11", "d11"},
                                      {21, 20, "$\\flat$13", "b13"},
                                      {-1, 21, "13", "13"}};
    // Tone 0 has to stop here too, because its on value of -1 would index before the keys.
    if (tone <= 0 || tone >= (int32_t)(sizeof kEffects / sizeof kEffects[0]))
        return;
    const Effect &e = kEffects[tone];
    if (e.off >= 0)
        n.keys[e.off] = false;
    n.keys[e.on] = true;
    const std::string typeset = e.typeset;
    if (typeset == "6" || typeset == "9" || typeset == "11" || typeset == "13")
        appendNumber(n.typeset, n.file, e.typeset);
    else
    {
        n.typeset += tone == 1 && parenthesisedFlatFifth ? "($\\flat$5)" : e.typeset;
        n.file += e.file;
    }
}

Names chordNames(const Chord &chord)
{
    Names n;
    n.keys[0] = true;
    std::string suspension;
    bool skipSeventh = false;
    auto mark = [&n](int a, int b) { n.keys[a] = n.keys[b] = true; };
    switch (chord.quality)
    {
        case 0:
            mark(4, 7);
            break;
        case 1:
            mark(3, 7);
            n.typeset += "m";
            n.file += "m";
            break;
        // Alone, this quality is the bare fifth C5; with a seventh or an added tone, the missing
        // third is noted for the end of the name instead.
        case 2:
            n.keys[7] = true;
            if (chord.seventh != 0)
                n.lacksThird = true;
            else if (chord.added1 != 0 || chord.added2 != 0)
            {
                n.lacksThird = true;
                skipSeventh = true;
            }
            else
            {
                n.typeset += "5";
                n.file += "5";
            }
            break;
        case 3:
            mark(3, 6);
            n.typeset += "dim";
            n.file += "dim";
            break;
        case 4:
            mark(4, 8);
            n.typeset += "aug";
            n.file += "aug";
            break;
        case 5:
            mark(5, 7);
            suspension = "sus4";
            break;
        case 6:
            mark(2, 7);
            suspension = "sus2";
            break;
        default:
            break;
    }
    if (!skipSeventh)
        applySeventh(n, chord.quality, chord.seventh);
    n.typeset += suspension;
    n.file += suspension;
    applyAddedTone(n, chord.added1, chord.quality == 0 && chord.seventh == 0);
    applyAddedTone(n, chord.added2, false);
    // Comes after the quality has marked key 7, since a missing fifth has to clear that mark.
    // Quality 2 with a seventh and a fifth gives C7 (no 3), file name C7no3, keys 0, 7 and 10.
    if (n.lacksThird)
    {
        n.typeset += chord.hasFifth ? " (no 3)" : " (no 3&5)";
        n.file += chord.hasFifth ? "no3" : "no35";
        if (!chord.hasFifth)
            n.keys[7] = false;
    }
    else if (!chord.hasFifth)
    {
        n.typeset += " (no 5)";
        n.file += "no5";
        n.keys[7] = false;
    }
    return n;
}

bool writeText(const std::string &path, const std::string &text)
{
    FILE *file = fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose is called first, so the file is closed even after a short write, and an error while
    // flushing counts as failure.
    return fclose(file) == 0 && written;
}
} // namespace

std::string exportChordDiagrams(const Chord &chord, const std::string &folder, bool &svgWritten)
{
    const Names n = chordNames(chord);
    std::string svg = keyboardTemplate();
    for (int k = 0; k < kKeyCount; ++k)
        if (n.keys[k])
            svg += markerLine(k);
    svg += "</svg>\n";
    // fopen creates no folders, so this one must exist already.
    svgWritten = writeText(folder + "/" + n.file + ".svg", svg);

    // The cell looks in ./figures whatever folder was passed. The LaTeX boolean print selects the
    // smaller scale, and the trailing & ends the table column.
    return "% " + chord.names[0] + "\n" + "\\begin{tabular}{c}\n" +
           "\t\\ifthenelse{\\boolean{print}}{\\includegraphics[scale=0.2]{./figures/" + n.file +
           "}}\n" + "\t{\\includegraphics[scale=1.0]{./figures/" + n.file + "}}\n" + "\t\\\\\n" +
           "\t" + n.typeset + "\n" + "\\end{tabular}\n" + "&\n";
}
