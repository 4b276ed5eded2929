/*
 * Checks the utf8 script library against real files, processes and environment variables on a Unix
 * system. The Utf8Tree tests work in a temporary folder that scripts know as ROOT; the others make
 * their own script state and folders. Results come back as comma-joined text, so nil, missing
 * values and error codes can be told apart by the text or by select('#'). The working folder and
 * the environment belong to the whole process, so tests that change them put the folder back by
 * hand and hold variables in scoped guards.
 */
#include "tests/support/LuaTestState.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>

namespace
{
// A fixture tree: two files, a folder, a link to the folder.
class Utf8Tree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The text is 11 + 12 = 23 bytes with its newlines, the size the stat test expects.
        tree.write("a.txt", "first line\nsecond line\n");
        tree.write("Ünïcode näme.txt", "x");
        tree.makeFolder("sub folder");
        symlink(tree.file("sub folder").c_str(), tree.file("link").c_str());
        // The long bracket form takes the path literally, so backslashes or quotes in it need no
        // escaping.
        ASSERT_EQ(lua.run("ROOT = [[" + tree.path() + "]]"), "");
    }

    TempFolder tree;
    LuaTestState lua;
};

// Builds a Lua expression that copies the list, sorts the copy and joins it with bars. A folder is
// read in no fixed order, so a direct comparison could fail at random. ipairs leaves out the root
// field.
std::string sorted(const std::string &table)
{
    return "(function() local t = {} for i, v in ipairs(" + table +
           ") do t[i] = v end table.sort(t) return table.concat(t, '|') end)()";
}
} // namespace

TEST_F(Utf8Tree, OpenGivesIoHandlesThatReadWriteAndClose)
{
    // io.type answers 'file' only for handles of the io library's own type, which is what lets
    // read, lines, seek and io.close work on them.
    EXPECT_EQ(lua.eval("io.type(utf8.open(ROOT .. '/a.txt'))"), "file");
    // Offset 6 in 'first line' is the start of 'line'. The last handle is dropped while open, so
    // the collector has to close it without raising an error.
    EXPECT_EQ(lua.run("local f = assert(utf8.open(ROOT .. '/Ünïcode näme.txt', 'rb'))\n"
                      "assert(f:read('*a') == 'x')\n"
                      "assert(f:close() == true)\n"
                      "assert(io.type(f) == 'closed file')\n"
                      "local w = assert(io.open(ROOT .. '/new.txt', 'w'))\n"
                      "w:write('one\\n', 2, '\\n')\n"
                      "io.close(w)\n"
                      "local lines = {}\n"
                      "for line in assert(utf8.open(ROOT .. '/new.txt')):lines() do\n"
                      "  lines[#lines + 1] = line\n"
                      "end\n"
                      "assert(table.concat(lines, ',') == 'one,2')\n"
                      "local g = assert(utf8.open(ROOT .. '/a.txt'))\n"
                      "g:seek('set', 6)\n"
                      "assert(g:read('*l') == 'line')\n"
                      "g = nil\n"
                      "collectgarbage()"),
              "");
    // A failed open returns nil, a message and the error number, where 2 is ENOENT.
    EXPECT_EQ(lua.eval("select('#', utf8.open(ROOT .. '/missing.txt'))"), "3");
    EXPECT_EQ(lua.eval("utf8.open(ROOT .. '/missing.txt')"),
              "nil," + tree.path() + "/missing.txt: No such file or directory,2");
    // loadfile gives only nil and the message, with no number, unlike open.
    EXPECT_EQ(lua.eval("utf8.loadfile(ROOT .. '/missing.txt')"),
              "nil," + tree.path() + "/missing.txt: No such file or directory");
    tree.write("chunk.lua", "return 40 + 2");
    EXPECT_EQ(lua.eval("utf8.loadfile(ROOT .. '/chunk.lua')()"), "42");
    tree.write("broken.lua", "return +");
    // The extra parentheses keep just the first result, so the wording of the syntax error does
    // not matter.
    EXPECT_EQ(lua.eval("(utf8.loadfile(ROOT .. '/broken.lua'))"), "nil");
}

TEST_F(Utf8Tree, DirListsFilesAndFoldersWithTheirRoot)
{
    ASSERT_EQ(lua.run("files, folders, code = utf8.dir(ROOT)"), "");
    // ROOT has no trailing slash, yet both root fields end in one, so a script can append a name
    // directly. The third result is nil on success.
    EXPECT_EQ(lua.eval("files.root, folders.root, code"),
              tree.path() + "/," + tree.path() + "/,nil");
    // The link to a folder is no folder of its own, as a shortcut is not.
    EXPECT_EQ(lua.eval(sorted("files")), "a.txt|link|Ünïcode näme.txt");
    EXPECT_EQ(lua.eval(sorted("folders")), "sub folder");
    // The length operator sees only the first result, the file list, which is empty here. The root
    // field is present even on an empty list.
    EXPECT_EQ(lua.eval("#utf8.dir(ROOT .. '/sub folder/'), "
                       "select(2, utf8.dir(ROOT .. '/sub folder')).root"),
              "0," + tree.path() + "/sub folder/");
    // A folder that cannot be read gives three values, the last being the error number 2.
    EXPECT_EQ(lua.eval("select('#', utf8.dir(ROOT .. '/missing')), "
                       "select(3, utf8.dir(ROOT .. '/missing'))"),
              "3,2");
    // The working folder is shared by the whole process, so it is saved here and restored after
    // the check.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(tree.path().c_str()), 0);
    // No argument and an empty one both mean the current folder. The 3 counts the two files and
    // the link.
    EXPECT_EQ(lua.eval("utf8.dir().root, utf8.dir('').root, #utf8.dir()"), "./,./,3");
    ASSERT_EQ(chdir(cwd), 0);
}

TEST_F(Utf8Tree, RemoveRenameAndMkdirReportLikeTheOsLibrary)
{
    EXPECT_EQ(lua.eval("utf8.rename(ROOT .. '/a.txt', ROOT .. '/b.txt')"), "true");
    EXPECT_TRUE(tree.exists("b.txt"));
    // The first rename has already moved a.txt away, so this one fails, and the message names the
    // source path.
    EXPECT_EQ(lua.eval("utf8.rename(ROOT .. '/a.txt', ROOT .. '/c.txt')"),
              "nil," + tree.path() + "/a.txt: No such file or directory,2");
    EXPECT_EQ(lua.eval("utf8.remove(ROOT .. '/b.txt')"), "true");
    EXPECT_FALSE(tree.exists("b.txt"));
    EXPECT_EQ(lua.eval("utf8.remove(ROOT .. '/b.txt')"),
              "nil," + tree.path() + "/b.txt: No such file or directory,2");
    // The calls run from left to right: the first makes the folder, the second finds it there, and
    // the third fails because missing parents are not created.
    EXPECT_EQ(lua.eval("utf8.mkdir(ROOT .. '/made'), utf8.mkdir(ROOT .. '/made'), "
                       "utf8.mkdir(ROOT .. '/no/such/parent')"),
              "true,false,false");
    EXPECT_TRUE(tree.exists("made"));
}

TEST_F(Utf8Tree, StatGivesTypeSizeAndTimes)
{
    EXPECT_EQ(lua.eval("utf8.stat(ROOT .. '/a.txt').type, utf8.stat(ROOT .. '/a.txt').size, "
                       "utf8.stat(ROOT .. '/sub folder').type, utf8.stat('/dev/null').type"),
              "regular,23,directory,character special");
    // The one-hour window shows that the time is in seconds since the same epoch as os.time. The
    // key accesTime is spelled just so in the library, and scripts depend on it.
    EXPECT_EQ(lua.eval("(function() local s = utf8.stat(ROOT .. '/a.txt')\n"
                       "  local now = os.time()\n"
                       "  return math.abs(s.modificationTime - now) < 3600, s.accesTime > 0,\n"
                       "         s.creationTime > 0 end)()"),
              "true,true,true");
    // A missing path gives no value at all, not even nil, so the count is 0.
    EXPECT_EQ(lua.eval("select('#', utf8.stat(ROOT .. '/missing'))"), "0");
    // A file past 4 GiB keeps its whole size.
    ASSERT_EQ(truncate(tree.file("a.txt").c_str(), 3221225472LL), 0);
    // 3221225472 is 3 x 2^30 bytes, above the signed 32-bit limit of 2147483647, so a size held in
    // such an integer would come out wrong.
    EXPECT_EQ(lua.eval("string.format('%.0f', utf8.stat(ROOT .. '/a.txt').size)"), "3221225472");
}

TEST_F(Utf8Tree, ChdirAndPwdMoveTheProcessFolder)
{
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(lua.eval("utf8.chdir(ROOT .. '/sub folder')"), "");
    // The system reports the working folder with symbolic links resolved, so the expected path is
    // resolved too.
    EXPECT_EQ(lua.eval("utf8.pwd()"), std::filesystem::canonical(tree.file("sub folder")).string());
    // Unlike the calls that return nil, a failed chdir raises an error. The process is still in
    // the sub folder until the next step restores it.
    EXPECT_EQ(lua.eval("pcall(utf8.chdir, 'no such folder')"),
              "false,Can't change directory to no such folder.");
    ASSERT_EQ(chdir(cwd), 0);
}

// Digit runs are compared as numbers and letters without regard to case. By bytes 'file10' would
// come before 'file2'; by number 2 < 10 puts it after. Names that differ only in case are not less
// than each other, which keeps the order usable for sorting.
TEST(LuaUtf8, NaturalOrderAndSort)
{
    LuaTestState lua;
    struct Case
    {
        const char *a, *b;
        bool less;
    };
    const Case cases[] = {
        {"file2", "file10", true}, {"file10", "file2", false}, {"a", "B", true},
        {"B", "a", false},         {"abc", "ABC", false},      {"x9y", "x10y", true},
        {"007", "7", false},       {"Äpfel", "äpfel", false},  {"", "a", true},
        {"a", "", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(lua.eval(std::string("utf8.less('") + c.a + "', '" + c.b + "')"),
                  c.less ? "true" : "false")
            << c.a << " < " << c.b;
    // Ignoring case puts Track2 among the others, and 1 < 2 < 10 settles the rest.
    EXPECT_EQ(lua.eval("(function() local t = { 'track10', 'Track2', 'track1', 'b' }\n"
                       "  utf8.sort(t) return table.concat(t, ' ') end)()"),
              "b track1 Track2 track10");
}

TEST(LuaUtf8, CaseMappingOfWholeCharacters)
{
    LuaTestState lua;
    // Each character is mapped on its own: ß has no single capital and stays, and the last Σ
    // becomes σ, not the word-final ς.
    EXPECT_EQ(lua.eval("utf8.upper('straße äöü ÿ'), utf8.lower('ÄÖÜ ΣΑΣ Ab')"),
              "STRAßE ÄÖÜ Ÿ,äöü σασ ab");
    // Upper and lower from the string library are covered too, and a number is taken as its text.
    EXPECT_EQ(lua.eval("('mixed Ümlaut'):upper(), string.lower('X'), utf8.upper(12)"),
              "MIXED ÜMLAUT,x,12");
    // Text ends at the first zero byte, so only the two letters before it are mapped and returned.
    EXPECT_EQ(lua.eval("utf8.upper('ab\\0cd'), #utf8.lower('ab\\0cd')"), "AB,2");
}

TEST(LuaUtf8, NonTextArgumentsRaiseArgumentErrors)
{
    // Each call must fail on its arguments before it does anything, which matters for those that
    // would run, remove or open something.
    LuaTestState lua;
    for (const char *call :
         {"utf8.open({})", "utf8.open()", "utf8.popen(nil)", "utf8.less('a')", "utf8.less({}, 'a')",
          "utf8.upper(nil)", "utf8.lower(true)", "utf8.dir({})", "utf8.getenv()",
          "utf8.execute({})", "utf8.remove()", "utf8.rename('a')", "utf8.stat(print)",
          "utf8.chdir()", "utf8.launch()", "utf8.reveal({})", "utf8.mkdir()", "utf8.sort('x')",
          "utf8.loadfile({})"})
    {
        // The call sits in a function of its own so that pcall catches its error.
        const std::string result =
            lua.eval(std::string("pcall(function() return ") + call + " end)");
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(result.rfind("false,", 0), 0u) << call << " gave " << result;
        EXPECT_NE(result.find("bad argument"), std::string::npos) << call << " gave " << result;
    }
}

TEST(LuaUtf8, GetenvAnswersModuleAndShellFoldersItself)
{
    LuaTestState lua;
    // /proc/self/exe links to the running test program, so the expected names hold wherever it is
    // built.
    const std::filesystem::path program = std::filesystem::canonical("/proc/self/exe");
    EXPECT_EQ(lua.eval("utf8.getenv('modulepath'), utf8.getenv('ModuleName')"),
              program.parent_path().string() + "," + program.filename().string());
    // The base name is empty when the file name has no dot: 'tests.bin' would give 'tests', but
    // 'tests' gives nothing.
    EXPECT_EQ(lua.eval("utf8.getenv('MODULEBASENAME')"),
              program.filename().string().find('.') == std::string::npos ? ""
                                                                         : program.stem().string());

    TempFolder home;
    // A null value means the variable is unset, which forces the fallbacks checked below whatever
    // the machine has set.
    ScopedEnvironment noAppData("APPDATA", nullptr);
    ScopedEnvironment noXdg("XDG_CONFIG_HOME", nullptr);
    ScopedEnvironment homeFolder("HOME", home.path().c_str());
    ScopedEnvironment noPrograms("PROGRAMFILES", nullptr);
    ScopedEnvironment noCommon("COMMONPROGRAMFILES", nullptr);
    ScopedEnvironment dataDirs("XDG_DATA_DIRS", "/usr/share/one:/usr/share/two");
    // With nothing set, APPDATA falls back to .config under HOME, the program folders to /opt, and
    // the common ones to the first entry of XDG_DATA_DIRS, here /usr/share/one.
    EXPECT_EQ(
        lua.eval("utf8.getenv('APPDATA'), utf8.getuserdatapath(), utf8.getenv('programfiles'),"
                 "utf8.getenv('PROGRAMFILES(X86)'), utf8.getenv('COMMONPROGRAMFILES'),"
                 "utf8.getenv('COMMONPROGRAMFILES(X86)')"),
        home.path() + "/.config," + home.path() +
            "/.config,/opt,/opt,/usr/share/one,"
            "/usr/share/one");
    {
        ScopedEnvironment xdg("XDG_CONFIG_HOME", "/xdg/config");
        // XDG_CONFIG_HOME comes before the .config folder under HOME.
        EXPECT_EQ(lua.eval("utf8.getenv('APPDATA')"), "/xdg/config");
    }
    ScopedEnvironment appData("APPDATA", "/fixture/appdata");
    ScopedEnvironment programs("PROGRAMFILES", "/fixture/programs");
    ScopedEnvironment programs86("PROGRAMFILES(X86)", "/fixture/programs86");
    // Variables that are set win over the fallbacks. os.getenv follows the same rules, and
    // 'AppData' finds APPDATA whatever its case.
    EXPECT_EQ(lua.eval("os.getenv('AppData'), utf8.getuserdatapath(), os.getenv('PROGRAMFILES'), "
                       "os.getenv('PROGRAMFILES(X86)')"),
              "/fixture/appdata,/fixture/appdata,/fixture/programs,/fixture/programs86");

    ScopedEnvironment plain("QEL_TEST_VARIABLE", "välue");
    ScopedEnvironment unset("QEL_TEST_UNSET", nullptr);
    EXPECT_EQ(
        lua.eval("utf8.getenv('QEL_TEST_VARIABLE'), select('#', utf8.getenv('qel_test_var'))"),
        "välue,0");
    // An unset variable gives no value at all, so select counts 0.
    EXPECT_EQ(lua.eval("select('#', utf8.getenv('QEL_TEST_UNSET'))"), "0");
}

namespace
{
// A program that writes each of its arguments in brackets, one a line, to the file $OUT (the
// whole file at once, so a reader never sees it half written).
const char *const argumentRecorder =
    "#!/bin/sh\n"
    "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"$OUT.part\"\n"
    "mv \"$OUT.part\" \"$OUT\"\n"
    "exit 3\n";

// Waits for a program that the caller started without waiting for its end. It looks up to 1000
// times at 10 ms intervals, so about 10 seconds at most, and the last look decides the result.
bool wait_for_file(const TempFolder &folder, const std::string &name)
{
    for (int i = 0; i < 1000 && !folder.exists(name); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return folder.exists(name);
}
} // namespace

TEST(LuaUtf8, ExecuteRunsAnArgumentVectorWithoutAShell)
{
    TempFolder bin;
    bin.write("record", argumentRecorder);
    // The script is started directly as a program, so it needs the execute permission.
    ASSERT_EQ(chmod(bin.file("record").c_str(), 0755), 0);
    // The started program inherits this variable and learns from it where to write.
    ScopedEnvironment out("OUT", bin.file("args.txt").c_str());
    LuaTestState lua;
    ASSERT_EQ(lua.run("RECORD = [[" + bin.file("record") + "]]"), "");
    // Shell syntax in the command line is passed on as text, never run.
    EXPECT_EQ(lua.eval("utf8.execute(RECORD .. ' \"a b\" ;touch\\\\ x $(id) `id` \"q\\\\\"q\"')"),
              "3");
    EXPECT_EQ(bin.read("args.txt"), "[a b]\n[;touch\\]\n[x]\n[$(id)]\n[`id`]\n[q\"q]\n");
    // The exit status comes back as the plain number 7, not in the shifted form of a wait status.
    EXPECT_EQ(lua.eval("os.execute('sh -c \"exit 0\"'), os.execute('sh -c \"exit 7\"', true)"),
              "0,7");
    EXPECT_EQ(lua.eval("select('#', utf8.execute())"), "0");
    // Capturing has to start before the failing call, since the message goes to stderr and not to
    // the script.
    testing::internal::CaptureStderr();
    // A program that cannot be started gives nil and 2, the ENOENT number.
    EXPECT_EQ(lua.eval("utf8.execute('/no/such/program arg')"), "nil,2");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "CreateProcessW failed./no/such/program arg\n");
}

TEST(LuaUtf8, PopenReadsTheCommandAndClosesTrue)
{
    LuaTestState lua;
    // Unlike execute, popen hands its text to a shell, so both commands run. close answers true
    // although the status is 4.
    EXPECT_EQ(lua.eval("(function() local p = assert(utf8.popen('echo piped; exit 4', 'rb'))\n"
                       "  local text = p:read('*l')\n"
                       "  return text, p:close(), io.type(p) end)()"),
              "piped,true,closed file");
    EXPECT_EQ(lua.eval("(function() local p = io.popen('exit 0') return p:close() end)()"), "true");
    EXPECT_EQ(lua.eval("(function() local p = utf8.popen('cat > /dev/null', 'w')\n"
                       "  p:write('data') return p:close() end)()"),
              "true");
}

TEST(LuaUtf8, LaunchAndRevealHandTheDesktopOneArgument)
{
    TempFolder bin;
    // Stands in for the desktop's opener and records its arguments instead of opening anything.
    bin.write("xdg-open", argumentRecorder);
    ASSERT_EQ(chmod(bin.file("xdg-open").c_str(), 0755), 0);
    // The folder goes in front of the search path, so this xdg-open is found before an installed
    // one.
    const std::string path = bin.path() + ":" + (getenv("PATH") ? getenv("PATH") : "");
    ScopedEnvironment searchPath("PATH", path.c_str());
    TempFolder target;
    // The name holds a space and a semicolon: it would split into several arguments or commands if
    // it ever passed through a shell.
    target.makeFolder("my folder; rm -rf x");
    ScopedEnvironment out("OUT", bin.file("reveal.txt").c_str());
    LuaTestState lua;
    ASSERT_EQ(lua.run("TARGET = [[" + target.path() + "]]"), "");
    EXPECT_EQ(lua.eval("utf8.reveal(TARGET .. '/my folder; rm -rf x')"), "true");
    // The opener may still be running when reveal returns, so its output must be awaited before it
    // is read.
    ASSERT_TRUE(wait_for_file(bin, "reveal.txt"));
    EXPECT_EQ(bin.read("reveal.txt"), "[" + target.path() + "/my folder; rm -rf x]\n");
    EXPECT_EQ(lua.eval("utf8.reveal(TARGET .. '/missing')"), "false");

    // A second output name keeps the file left by reveal from being taken for the result of
    // launch.
    ScopedEnvironment launchOut("OUT", bin.file("launch.txt").c_str());
    // launch answers false here even though the opener was started; the recorded argument is what
    // shows that it ran.
    EXPECT_EQ(lua.eval("utf8.launch(TARGET .. '/document $(id).txt')"), "false");
    ASSERT_TRUE(wait_for_file(bin, "launch.txt"));
    EXPECT_EQ(bin.read("launch.txt"), "[" + target.path() + "/document $(id).txt]\n");
}
