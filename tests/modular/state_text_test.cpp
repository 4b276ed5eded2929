/*
 * Fixes the state text from both sides: a module tree is written byte for byte, and texts are read
 * back, including reordered, cut and malformed ones. The tests share one small graph, load a text
 * into its root and judge the outcome by parameter values, notifications and loaded versions.
 * Blocks find their modules by name and lines find their parameters by name, while the load
 * controls decide which values may change. Closing tests use a module with its own part callbacks
 * and call the token readers directly.
 */
#include "modular/state_pairs.h"
#include "modular/wires.h"
#include "tests/modular/probe_module.h"
#include "tests/modular/test_parameters.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string.h>

namespace
{
// The example graph: root container "main_synth ls" holding "adsr env" (attack, decay) and
// "lfo mod" (rate), every module saved.
struct Graph
{
    ProbeLog log;
    t_module *root = nullptr;
    t_module *env = nullptr;
    t_module *mod = nullptr;
    // Owns the parameters, which the modules receive as raw pointers. The destructor body frees
    // the root before the members go, so parameters and log are still alive while the modules are
    // destroyed.
    std::vector<std::unique_ptr<Parameter>> owned;

    Graph()
    {
        root = module_new_root_container("44100 1024 0 0 main_synth ls");
        env = add("adsr", "env");
        parameter(env, number_parameter(1, "attack", 0.01f));
        parameter(env, number_parameter(2, "decay", 0.5f));
        mod = add("lfo", "mod");
        parameter(mod, number_parameter(1, "rate", 4.0f));
        module_set_saved(root, 1);
        log.clear();
    }
    ~Graph() { module_free(root); }

    t_module *add(const char *type, const char *name, t_module *parent = nullptr)
    {
        t_module *m = probe_new(name, &log);
        // Replaces the type name "probe" given by probe_new. The label used in the log keeps the
        // instance name.
        module_set_names(m, type, name);
        module_set_saved(m, 1);
        module_append_child(parent != nullptr ? parent : root, m);
        return m;
    }
    Parameter *parameter(t_module *m, std::unique_ptr<Parameter> p, int flags = 0)
    {
        // Taken before the move, since p is empty afterwards.
        Parameter *raw = p.get();
        owned.push_back(std::move(p));
        module_add_parameter(m, raw, flags);
        return raw;
    }
    float value(t_module *m, const char *name)
    {
        // The result of the search is used unchecked, so the name has to belong to the module.
        return module_find_parameter_by_name(m, name)->parameter->getValue();
    }
    std::string save()
    {
        std::ostringstream out;
        module_write_state_top(root, &out);
        return out.str();
    }
    void load(const std::string &text)
    {
        std::istringstream in(text);
        module_read_state_unnamed(root, &in);
    }
};

// Child modules are indented two columns deeper than their parent and parameter lines three deeper
// than their own block's brace: env stands at 2 and its attack line at 5.
const char *const exampleText = "main_synth ls version 1\n"
                                "{\n"
                                "  adsr env version 1\n"
                                "  {\n"
                                "     attack 0.01\n"
                                "     decay 0.5\n"
                                "  }\n"
                                "  lfo mod version 1\n"
                                "  {\n"
                                "     rate 4\n"
                                "  }\n"
                                "}\n";
} // namespace

TEST(StateText, WritesTheTreeByteForByte)
{
    Graph g;
    EXPECT_EQ(g.save(), exampleText);
    module_write_state_top(g.root, nullptr);
}

TEST(StateText, SaveLoadSaveGivesTheSameText)
{
    Graph g;
    const std::string saved = g.save();
    // Moves both values away from the saved ones, so the checks below pass only if loading really
    // wrote them back.
    module_find_parameter_by_name(g.env, "attack")->parameter->setValue(0.7f);
    module_find_parameter_by_name(g.mod, "rate")->parameter->setValue(9.0f);
    g.load(saved);
    EXPECT_EQ(g.value(g.env, "attack"), 0.01f);
    EXPECT_EQ(g.value(g.mod, "rate"), 4.0f);
    EXPECT_EQ(g.save(), saved);
    // Every loaded parameter was announced as loaded.
    EXPECT_EQ(g.log, (ProbeLog{"changed 1/1 env", "changed 2/1 env", "changed 1/1 mod"}));
}

TEST(StateText, UnsavedModulesAndSkippedParametersWriteNothing)
{
    Graph g;
    t_module *inner = g.add("group", "grp");
    t_module *deep = g.add("adsr", "deep", inner);
    g.parameter(deep, number_parameter(1, "attack", 2.0f));
    // deep is itself marked saved, so its absence shows that an unsaved parent hides its whole
    // subtree.
    module_set_saved(inner, 0); // neither it nor its child is written
    // This parameter and the next two are left out for different reasons: an empty name, the flag,
    // and an empty value text. The output must therefore equal the plain example.
    g.parameter(g.mod, number_parameter(2, "", 1.0f));
    g.parameter(g.mod, number_parameter(3, "hidden", 1.0f), PARAM_NOT_SAVED);
    auto text = std::make_unique<BytesParameter>(4, "empty"); // empty value text
    g.parameter(g.mod, std::move(text));
    EXPECT_EQ(g.save(), exampleText);

    // At top level only the first module of a chain is written, even when it is not saved.
    std::ostringstream out;
    module_write_state(g.env, out, "");
    EXPECT_EQ(out.str(), "adsr env version 1\n{\n   attack 0.01\n   decay 0.5\n}\n");
    module_set_saved(g.env, 0);
    std::ostringstream none;
    module_write_state(g.env, none, "");
    EXPECT_EQ(none.str(), "");

    // A module without a name fails the stream.
    module_set_saved(g.env, 1);
    free(g.env->name);
    // Cleared so that freeing the graph later does not release the same name again.
    g.env->name = nullptr;
    std::ostringstream failed;
    // The nameless module sits below the root, so this also shows that a failure in a child
    // reaches the caller's stream.
    module_write_state_top(g.root, &failed);
    EXPECT_TRUE(failed.fail());
}

TEST(StateText, VersionRules)
{
    Graph g;
    // Both modules are at version 5, which makes the 3 below an older text and the 7 a newer one.
    module_set_version(g.env, 5);
    module_set_version(g.mod, 5);
    g.load("main_synth ls version 1 {\n"
           "  adsr env version 3 {\n  }\n"
           "  lfo mod {\n  }\n" // no version: the last one read (3) applies
           "}\n");
    EXPECT_EQ(module_loaded_version(g.env), 3);
    EXPECT_EQ(module_loaded_version(g.mod), 3);
    g.load("main_synth ls version 1 {\n"
           "  adsr env version 7 {\n  }\n"   // newer than the module: its own version
           "  filter mod version 2 {\n  }\n" // written under another type name
           "}\n");
    // The 7 is above the module's own version and is replaced by 5. The 2 is not used because the
    // block names another type, although its instance name matches.
    EXPECT_EQ(module_loaded_version(g.env), 5);
    EXPECT_EQ(module_loaded_version(g.mod), 5);
    EXPECT_EQ(module_version(g.env), 5);
    // The last version read does not carry over from one load to the next. The 3 and 7 of the
    // earlier texts are forgotten, and the fallback is 1.
    g.load("main_synth ls {\n  lfo mod {\n  }\n}\n"); // no version anywhere: 1
    EXPECT_EQ(module_loaded_version(g.mod), 1);
}

TEST(StateText, GuidPrefixedNames)
{
    const std::string prefix = "_0123abcd_0123_4567_89ab_0123456789ab";
    const std::string other = "_ffffffff_0123_4567_89ab_0123456789ab";
    // One underscore, then groups of 8, 4, 4, 4 and 12 characters joined by four more underscores:
    // 1 + 32 + 4 = 37.
    ASSERT_EQ(prefix.size(), 37u);
    struct Case
    {
        // With two prefixes only the prefixes are compared, so osc equals filter. With one prefix,
        // the rest of that name is compared with the plain name. Dashes between the groups do not
        // form a prefix, so such a name is compared whole.
        std::string a, b;
        bool equal;
    } cases[] = {
        {prefix + "osc", prefix + "filter", true}, // prefixes alone decide
        {prefix + "osc", other + "osc", false},
        {prefix + "osc", "osc", true},
        {"osc", prefix + "osc", true},
        {"osc", prefix + "osx", false},
        {"osc", "osc", true},
        {"osc", "os", false},
        {prefix, prefix, true}, // exactly 37 characters: no prefix, whole names compared
        {"_0123abcd-0123-4567-89ab-0123456789abosc", "osc", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(names_equal(c.a.c_str(), c.b.c_str()), c.equal) << c.a << " / " << c.b;
    EXPECT_FALSE(names_equal(nullptr, "a"));

    // Different prefixes with the same rest are found by the reader's second search.
    Graph g;
    module_set_names(g.mod, "lfo", (prefix + "mod").c_str());
    g.load("main_synth ls version 1 {\n  lfo " + other + "mod version 1 {\n     rate 8\n  }\n}\n");
    EXPECT_EQ(g.value(g.mod, "rate"), 8.0f);
}

TEST(StateText, VoicesReadTheLinesTheirMasterRead)
{
    Graph g;
    t_module *voice = g.add("adsr", "env_2");
    g.parameter(voice, number_parameter(1, "attack", 0.0f));
    g.parameter(voice, number_parameter(2, "decay", 0.0f));
    // The text below has no env_2 block, so the voice can get its values only through this link to
    // its master.
    module_enslave(g.env, voice);
    g.load("main_synth ls version 1 {\n  adsr env version 1 {\n     attack 0.25\n"
           "     decay 0.75\n  }\n  lfo mod version 1 {\n     rate 2\n  }\n}\n");
    EXPECT_EQ(g.value(voice, "attack"), 0.25f);
    EXPECT_EQ(g.value(voice, "decay"), 0.75f);
    EXPECT_EQ(g.value(g.env, "attack"), 0.25f);
    EXPECT_EQ(g.value(g.mod, "rate"), 2.0f); // the stream continues after the block
}

TEST(StateText, ProtectedModulesAndParametersFollowTheLoadControls)
{
    const std::string text = "main_synth ls version 1 {\n  adsr env version 1 {\n     attack 0.3\n"
                             "     decay 0.4\n  }\n}\n";
    {
        // Whole block skipped while load_all and protect are both set (load_mode 0).
        Graph g;
        // Logs the moment the block is handed to the module, which tells a skipped block apart
        // from one that was read without effect.
        g.env->load_state = [](t_module *m, std::istream &in)
        {
            probe_note(m, "load");
            return module_load_state_default(m, in);
        };
        // protect is already 1 and load_mode 0 after module_init, so setting load_all completes
        // the condition for skipping.
        module_set_load_all(g.env, 1);
        g.load(text);
        EXPECT_EQ(g.value(g.env, "attack"), 0.01f);
        // The empty log shows that load_state was not called and that no parameter was announced
        // either.
        EXPECT_TRUE(g.log.empty());
        module_clear_protect(g.env);
        g.load(text);
        EXPECT_EQ(g.value(g.env, "attack"), 0.3f);
        EXPECT_EQ(g.log.front(), "load env");
    }
    // One protected parameter (attack) under each combination of the module's controls.
    struct Case
    {
        // For attack, 0.3 means loaded and 0.01 kept; for decay, 0.4 means loaded and 0.5 kept.
        // Mode -1 loads both. Mode 0 holds back the protected attack while protect is set. Mode 1
        // loads only the protected attack, unless load_all lets decay in as well.
        int load_mode, protect, load_all;
        float attack, decay;
    } cases[] = {
        {-1, 1, 0, 0.3f, 0.4f}, {0, 1, 0, 0.01f, 0.4f}, {0, 0, 0, 0.3f, 0.4f},
        {1, 1, 0, 0.3f, 0.5f},  {1, 1, 1, 0.3f, 0.4f},
    };
    for (const Case &c : cases)
    {
        Graph g;
        module_find_parameter(g.env, 1)->flags = PARAM_PROTECTED;
        g.env->load_mode = c.load_mode;
        g.env->protect = c.protect;
        g.env->load_all = c.load_all;
        g.load(text);
        EXPECT_EQ(g.value(g.env, "attack"), c.attack) << c.load_mode << c.protect << c.load_all;
        EXPECT_EQ(g.value(g.env, "decay"), c.decay) << c.load_mode << c.protect << c.load_all;
    }
    {
        Graph g; // not loaded at all: flag 0x01
        module_find_parameter(g.env, 2)->flags = PARAM_NOT_LOADED;
        g.load(text);
        EXPECT_EQ(g.value(g.env, "attack"), 0.3f);
        EXPECT_EQ(g.value(g.env, "decay"), 0.5f);
    }
}

TEST(StateText, LoadReportsEveryParameterToTheListener)
{
    Graph g;
    RecordingWriter writer;
    g.env->listener = &writer;
    // An arbitrary index that must come back in the messages as the number of the sending module.
    g.env->index = 600;
    g.parameter(g.env, std::make_unique<BytesParameter>(3, "wave"), PARAM_REPORT_TEXT);
    g.load("main_synth ls version 1 {\n  adsr env version 1 {\n     attack 0.2\n"
           "     wave Saw\n  }\n}\n");
    // The text has two parameter lines but three messages arrive: decay is not mentioned, yet its
    // current value is reported too.
    ASSERT_EQ(writer.messages.size(), 3u);
    EXPECT_EQ(writer.messages[0].kind, MESSAGE_MIDI_FLOAT);
    EXPECT_EQ(writer.messages[0].id, 1);
    EXPECT_EQ(writer.messages[0].module, 600);
    EXPECT_EQ(writer.messages[0].value.f, 0.2f);
    EXPECT_EQ(writer.messages[1].id, 2);
    // PARAM_REPORT_TEXT turns the report into a text message instead of a float.
    EXPECT_EQ(writer.messages[2].kind, MESSAGE_TEXT);
    EXPECT_EQ(writer.texts, std::vector<std::string>{"text:Saw"});

    // The skeleton form reads back as state text: no values change, every value is reported.
    const size_t before = writer.messages.size();
    std::ostringstream skeleton;
    module_write_skeleton(g.root, skeleton);
    // The skeleton differs from the saved form in layout: nothing is indented, the brace stands on
    // the header line, and no parameter lines are written.
    EXPECT_EQ(skeleton.str(), "main_synth ls version 1 {\nadsr env version 1 {\n}\n"
                              "lfo mod version 1 {\n}\n}\n");
    g.load(skeleton.str());
    EXPECT_EQ(writer.messages.size(), before + 3);
    EXPECT_EQ(g.value(g.env, "attack"), 0.2f);
}

TEST(StateText, ContainerBlocksAreMatchedToChildrenByName)
{
    Graph g;
    t_module *group = g.add("group", "grp");
    t_module *inner = g.add("adsr", "inner", group);
    g.parameter(inner, number_parameter(1, "attack", 0.0f));
    t_module *unsaved = g.add("adsr", "quiet");
    g.parameter(unsaved, number_parameter(1, "attack", 0.0f));
    module_set_saved(unsaved, 0);
    // The unknown block contains a nested pair of braces, so skipping it has to count depth.
    // Stopping at the first closing brace would end the block too early and misread what follows.
    g.load("main_synth ls version 1 {\n"
           "  lfo mod version 1 {\n     rate 6\n  }\n"                 // out of order
           "  ghost gone version 1 {\n     x 1\n    { nested }\n  }\n" // no such child
           "  adsr quiet version 1 {\n     attack 9\n  }\n"            // not saved
           "  group grp version 1 {\n    adsr inner version 1 {\n       attack 3\n    }\n  }\n"
           "  adsr env version 1 {\n     attack 0.125\n     unknown 5\n  }\n"
           "}\n");
    EXPECT_EQ(g.value(g.mod, "rate"), 6.0f);
    EXPECT_EQ(g.value(inner, "attack"), 3.0f);
    // Not being saved also works on reading: the block matches by name, but its value of 9 is not
    // taken.
    EXPECT_EQ(g.value(unsaved, "attack"), 0.0f);
    // The unknown line after attack is passed over without disturbing the value already read.
    EXPECT_EQ(g.value(g.env, "attack"), 0.125f);
    EXPECT_EQ(g.value(g.env, "decay"), 0.5f);
}

TEST(StateText, MalformedTextsLoadWithoutHarm)
{
    const std::string huge_name(100000, 'x');
    // These braces are never closed, so skipping the unknown block has to stop at the end of the
    // input.
    const std::string open_braces(100000, '{');
    struct Case
    {
        const char *what;
        // A broken text does not undo what came before the break: without closing braces attack
        // still becomes 0.3. A value that is not a number loads as 0, and 1e999 ends at 1000. An
        // overlong parameter name is dropped together with its value 9, so the following "attack
        // 2" is read properly. The byte case passes a length because its zero byte would otherwise
        // end the string.
        std::string text;
        float attack, decay; // expected afterwards (0.01 and 0.5 untouched)
    } cases[] = {
        {"empty", "", 0.01f, 0.5f},
        {"blanks", " \n\t ", 0.01f, 0.5f},
        {"header cut", "main_synth", 0.01f, 0.5f},
        {"version without number", "main_synth ls version", 0.01f, 0.5f},
        {"version not a number", "main_synth ls version x {\n}\n", 0.01f, 0.5f},
        {"version too large", "main_synth ls version 99999999999999999999 {\n}\n", 0.01f, 0.5f},
        {"stray closing brace", "}\nmain_synth ls version 1 {\n adsr env { attack 1 } }", 0.01f,
         0.5f},
        {"name without value", "main_synth ls version 1 {\n adsr env version 1 {\n attack", 0.01f,
         0.5f},
        {"no closing braces", "main_synth ls version 1 {\n adsr env version 1 {\n attack 0.3", 0.3f,
         0.5f},
        {"no braces at all", "main_synth ls version 1 adsr env version 1 attack 0.3", 0.01f, 0.5f},
        {"unknown module",
         "main_synth ls version 1 { ghost g version 1 { attack 9 } adsr env "
         "version 1 { decay 0.7 } }",
         0.01f, 0.7f},
        {"overlong module name",
         "main_synth ls version 1 { adsr " + huge_name + " version 1 { attack 9 } }", 0.01f, 0.5f},
        {"overlong parameter name",
         "main_synth ls version 1 { adsr env version 1 { " + huge_name + " 9 attack 2 } }", 2.0f,
         0.5f},
        {"non-numeric value", "main_synth ls version 1 { adsr env version 1 { attack abc } }", 0.0f,
         0.5f},
        {"huge value", "main_synth ls version 1 { adsr env version 1 { attack 1e999 } }", 1000.0f,
         0.5f},
        {"unbalanced unknown block", "main_synth ls version 1 { ghost g version 1 " + open_braces,
         0.01f, 0.5f},
        {"bytes", std::string("main_synth ls version 1 {\0\xff\x01 adsr env {", 33), 0.01f, 0.5f},
    };
    for (const Case &c : cases)
    {
        // A new graph for each text, so the values start at 0.01, 0.5 and 4 and nothing leaks from
        // one case into the next.
        Graph g;
        g.load(c.text);
        EXPECT_EQ(g.value(g.env, "attack"), c.attack) << c.what;
        EXPECT_EQ(g.value(g.env, "decay"), c.decay) << c.what;
        // None of the texts loads a value into mod, so a changed rate would mean that damage in
        // one block reached another module.
        EXPECT_EQ(g.value(g.mod, "rate"), 4.0f) << c.what;
    }
}

namespace
{
// save_part writes "pattern <n>" lines; load_part reads one back and consumes the block's brace.
struct t_pattern_probe
{
    // Has to come first: t_probe itself starts with the module, so a t_module pointer can be cast
    // to either type.
    t_probe probe;
    int pattern;
};

t_module *pattern_module(const char *name, int pattern)
{
    // Built by hand because probe_new allocates only a t_probe, which has no room for the pattern.
    // The log stays null, so these modules record nothing.
    auto *x = (t_pattern_probe *)calloc(1, sizeof(t_pattern_probe));
    module_init(&x->probe.module, 0, 0);
    snprintf(x->probe.label, sizeof x->probe.label, "%s", name);
    module_set_names(&x->probe.module, "step_sequencer", name);
    module_set_saved(&x->probe.module, 1);
    x->pattern = pattern;
    x->probe.module.save_part = [](t_module *m, std::ostream &out, const char *indent, int kind)
    {
        // Other kinds are answered with 1 and write nothing, which keeps the stream unchanged for
        // parts this module does not know.
        if (kind != 10000)
            return 1;
        out << indent << "pattern " << ((t_pattern_probe *)m)->pattern << '\n';
        return 0;
    };
    x->probe.module.load_part = [](t_module *m, std::istream &in, int kind)
    {
        if (kind != 10000)
            return 1;
        std::string word;
        in >> word >> ((t_pattern_probe *)m)->pattern;
        // Takes the closing brace of the block off the stream, as the caller expects the callback
        // to consume it.
        state_at_block_end(in);
        return 0;
    };
    return &x->probe.module;
}
} // namespace

TEST(StateText, PartsAreFramedAndEveryBlockGoesToTheModuleAndItsVoices)
{
    t_module *root = module_new_root_container("1 2 0 0 main_synth ls");
    t_module *seq = pattern_module("seq", 3);
    // Starts at 0, so a 12 in the voice can only come from the block read for its master.
    t_module *voice = pattern_module("seq_2", 0);
    module_append_child(root, seq);
    module_append_child(root, voice);
    module_enslave(seq, voice);

    std::ostringstream out;
    module_write_part(seq, out, 10000);
    EXPECT_EQ(out.str(), "step_sequencer seq\n{\n  pattern 3\n}\n");

    // The header names another instance, yet the block is accepted: the part goes to the module
    // passed in, without matching names.
    std::istringstream in("step_sequencer other {\n  pattern 12\n}\n}");
    EXPECT_EQ(module_read_part(seq, in, 10000), 0);
    EXPECT_EQ(((t_pattern_probe *)seq)->pattern, 12);
    // The stream holds the block only once and load_part consumes what it reads, so the voice must
    // be given the same text again.
    EXPECT_EQ(((t_pattern_probe *)voice)->pattern, 12);
    EXPECT_EQ(in.peek(), '}'); // the caller's brace is left for the caller

    // The text ends after the header, with no block at all. This still returns 0 instead of an
    // error.
    std::istringstream cut("step_sequencer seq");
    EXPECT_EQ(module_read_part(seq, cut, 10000), 0);
    module_free(root);
}

TEST(StateText, BlockEndReading)
{
    std::istringstream in("  \n }x");
    // Blanks are skipped and the brace is consumed. The second call then meets x, answers false
    // and leaves it in the stream, and at the end of the input the answer is false as well.
    EXPECT_TRUE(state_at_block_end(in));
    EXPECT_FALSE(state_at_block_end(in));
    EXPECT_EQ(in.get(), 'x');
    EXPECT_FALSE(state_at_block_end(in));
}

TEST(StateText, ALastNameWithoutItsValueDoesNotSwallowTheNextBlock)
{
    // The parameter reader of modules without their own state text.
    Graph g;
    // attack is followed directly by the closing brace. If the brace were taken as its value, the
    // reader would miss the end of the block and run on into lfo mod.
    g.load("main_synth ls version 1\n{\n  adsr env version 1\n  {\n     decay 0.7\n     attack\n"
           "  }\n  lfo mod version 1\n  {\n     rate 7\n  }\n}\n");
    EXPECT_EQ(g.value(g.env, "attack"), 0.01f);
    EXPECT_EQ(g.value(g.env, "decay"), 0.7f);
    EXPECT_EQ(g.value(g.mod, "rate"), 7.0f);

    // The pair reader of modules that read their own lines.
    std::istringstream in("  gain 0.5\n  mute\n}\nnext_module n version 1\n");
    // state_read_pair is given the arrays without their lengths, so both have to be
    // STATE_TOKEN_SIZE characters long.
    char name[STATE_TOKEN_SIZE], value[STATE_TOKEN_SIZE];
    ASSERT_TRUE(state_read_pair(in, name, value));
    EXPECT_STREQ(name, "gain");
    EXPECT_STREQ(value, "0.5");
    // The name mute has no value before the brace, so no pair is returned. The brace is consumed,
    // which is why the next word in the stream is already next_module.
    EXPECT_FALSE(state_read_pair(in, name, value));
    std::string rest;
    in >> rest;
    EXPECT_EQ(rest, "next_module");
}
