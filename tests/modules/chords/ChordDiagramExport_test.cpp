// Chord chart export: typeset and file names, the marked keys of the keyboard picture, the SVG
// text and the LaTeX cell, and a picture that cannot be written.
#include "modules/chords/ChordDiagramExport.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace
{
// Builds a chord and records a failure if setFull refuses the values. It uses EXPECT because the
// ASSERT macros need a function returning void; after a refusal the chord is still returned and
// the test goes on.
Chord defined(int quality, int seventh, int added1, int added2, bool hasFifth = true)
{
    Chord c;
    EXPECT_TRUE(c.setFull(quality, seventh, added1, added2, hasFifth));
    return c;
}

// The final newline does not yield an extra empty line, so a cell ending in "&\n" counts 8 lines,
// not 9.
std::vector<std::string> lines(const std::string &text)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

// The marked keys, read back from the picture's marker lines.
std::vector<std::string> markedKeys(const std::string &svg)
{
    // Only the text from the first closing group tag on is searched, as the markers follow it.
    // Without that tag substr throws and the test fails.
    const std::string body = svg.substr(svg.find("</g>"));
    std::vector<std::string> keys;
    for (const std::string &line : lines(body))
    {
        // The value starts 4 characters after the match. In a line starting <circle cx="14.5" the
        // match is at 8 and the closing quote at 16, so the length is 16 - 8 - 4 = 4. One value is
        // taken per line.
        const size_t at = line.find("cx=\"");
        if (at != std::string::npos)
            keys.push_back(line.substr(at + 4, line.find('"', at + 4) - at - 4));
    }
    return keys;
}
} // namespace

// White keys are 27 wide with the first centred on 14.5, so white key n, counted from 0, has its
// marker at 14.5 + 27n: the ninth of Cm add9 is key 8, at 230.5. File names write a sharp as d and
// a flat as b, and drop spaces, brackets and the ampersand.
TEST(ChordDiagramExport, NamesAndMarkedKeys)
{
    const struct
    {
        Chord chord;
        const char *typeset, *file;
        std::vector<std::string> keys; // cx of the marked keys, in key order
    } cases[] = {
        {defined(0, 0, 0, 0), "C", "C", {"14.5", "68.5", "122.5"}},
        {defined(1, 8, 0, 0), "Cm add9", "Cmadd9", {"14.5", "58", "122.5", "230.5"}},
        {defined(0, 1, 6, 9),
         "C7$\\sharp$9$\\flat$13",
         "C7d9b13",
         {"14.5", "68.5", "122.5", "167.5", "247", "325"}},
        {defined(0, 0, 3, 5), "C6 9", "C69", {"14.5", "68.5", "122.5", "149.5", "230.5"}},
        {defined(0, 0, 1, 0), "C($\\flat$5)", "Cb5", {"14.5", "68.5", "104.5"}},
        {defined(0, 1, 0, 0, false), "C7 (no 5)", "C7no5", {"14.5", "68.5", "167.5"}},
        {defined(2, 1, 0, 0), "C7 (no 3)", "C7no3", {"14.5", "122.5", "167.5"}},
        {defined(2, 1, 0, 0, false), "C7 (no 3&5)", "C7no35", {"14.5", "167.5"}},
        {defined(2, 0, 3, 0), "C6 (no 3)", "C6no3", {"14.5", "122.5", "149.5"}},
        {defined(2, 0, 0, 0), "C5", "C5", {"14.5", "122.5"}},
        {defined(3, 1, 0, 0), "Cdim7", "Cdim7", {"14.5", "58", "104.5", "149.5"}},
        {defined(5, 1, 0, 0), "C7sus4", "C7sus4", {"14.5", "95.5", "122.5", "167.5"}},
        {defined(0, 2, 8, 0),
         "CMaj7$\\sharp$11",
         "CMaj7d11",
         {"14.5", "68.5", "122.5", "176.5", "293"}},
    };
    // All cases write into this one folder; their file names differ, so no picture replaces
    // another.
    TempFolder folder;
    for (const auto &c : cases)
    {
        // Starts false, so only the export itself can make the check below pass.
        bool written = false;
        const std::vector<std::string> cell =
            lines(exportChordDiagrams(c.chord, folder.path(), written));
        EXPECT_TRUE(written) << c.file;
        ASSERT_EQ(cell.size(), 8u) << c.file;
        EXPECT_EQ(cell[5], std::string("\t") + c.typeset);
        EXPECT_EQ(cell[2], std::string("\t\\ifthenelse{\\boolean{print}}{\\includegraphics[scale=0."
                                       "2]{./figures/") +
                               c.file + "}}");
        ASSERT_TRUE(folder.exists(std::string(c.file) + ".svg")) << c.file;
        EXPECT_EQ(markedKeys(folder.read(std::string(c.file) + ".svg")), c.keys) << c.file;
    }
}

TEST(ChordDiagramExport, CellAndPictureText)
{
    TempFolder folder;
    // A picture already there must be replaced: if the new one were appended, the first line
    // checked below would be the old text.
    folder.write("C7.svg", "an older picture that is much longer than nothing at all");
    bool written = false;
    const std::string cell = exportChordDiagrams(defined(0, 1, 0, 0), folder.path(), written);
    EXPECT_TRUE(written);
    EXPECT_EQ(cell, "% C7\n"
                    "\\begin{tabular}{c}\n"
                    "\t\\ifthenelse{\\boolean{print}}{\\includegraphics[scale=0.2]{./figures/C7}}\n"
                    "\t{\\includegraphics[scale=1.0]{./figures/C7}}\n"
                    "\t\\\\\n"
                    "\tC7\n"
                    "\\end{tabular}\n"
                    "&\n");
    const std::string svg = folder.read("C7.svg");
    const std::vector<std::string> text = lines(svg);
    ASSERT_GT(text.size(), 30u);
    EXPECT_EQ(text[0].substr(0, 38), "<?xml version=\"1.0\" encoding=\"utf-8\"?>");
    EXPECT_NE(svg.find("<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\""), std::string::npos);
    EXPECT_NE(svg.find("<svg version=\"1.1\" id=\"Layer_1\" xmlns=\"&ns_svg;\" "
                       "xmlns:xlink=\"&ns_xlink;\" width=\"380\" height=\"159.5\" "
                       "viewBox=\"0 0 380 159.5\""),
              std::string::npos);
    // 14 white and 10 black keys, the white ones outlined.
    int white = 0, black = 0;
    // A comparison adds 0 or 1, so each line counts at most once per colour. A white key must have
    // its size and its outline on the same line. The 14 white keys take 14 * 27 = 378, and the
    // outline brings that to the picture's width of 380.
    for (const std::string &line : text)
    {
        white += line.find("width=\"27\" height=\"157.5\"") != std::string::npos &&
                 line.find("fill=\"#FFFFFF\" stroke=\"#000000\" stroke-width=\"2\"") !=
                     std::string::npos;
        black += line.find("width=\"18\" height=\"108\"") != std::string::npos;
    }
    EXPECT_EQ(white, 14);
    EXPECT_EQ(black, 10);
    // The highest black key: its centre, 347.5 + 9 = 356.5, lies seven white keys (189) right of
    // the 167.5 marked for the seventh below.
    EXPECT_NE(svg.find("<rect x=\"347.5\" y=\"1\" width=\"18\" height=\"108\"/>"),
              std::string::npos);
    const std::string tail = svg.substr(svg.find("</g>"));
    // Compares everything after the group's closing line, so an extra marker or a changed order
    // fails. The marker on the black key is filled white to stand out, while the others keep SVG's
    // default black.
    EXPECT_EQ(tail.substr(tail.find('\n') + 1), "<circle cx=\"14.5\" cy=\"145\" r=\"9.546\"/>\n"
                                                "<circle cx=\"68.5\" cy=\"145\" r=\"9.546\"/>\n"
                                                "<circle cx=\"122.5\" cy=\"145\" r=\"9.546\"/>\n"
                                                "<circle fill=\"#FFFFFF\" cx=\"167.5\" cy=\"100\" "
                                                "r=\"6.364\"/>\n"
                                                "</svg>\n");
}

TEST(ChordDiagramExport, UnwritablePictureIsReportedAndTheCellStillReturned)
{
    TempFolder folder;
    // Starts true, so the failed write has to clear it.
    bool written = true;
    const std::string cell =
        exportChordDiagrams(defined(1, 0, 0, 0), folder.file("no/such/folder"), written);
    EXPECT_FALSE(written);
    EXPECT_EQ(lines(cell).size(), 8u);
    EXPECT_EQ(lines(cell)[5], "\tCm");
}
