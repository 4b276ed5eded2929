/*
 * Exercises a catalogue in which categories hold module types, types hold their port names,
 * parameters and messages, and the repository finds a type by name across its categories. The
 * tests build small catalogues through getCategory and addModuleType, then check lookups, refusals
 * and the text dump. A refused addition returns null and leaves the counts as they were.
 * Categories and types are not freed by the tests, whereas a module made by create() is.
 */
#include "modular/CTypeRepository.h"
#include "modular/module_type_description.h"
#include "tests/modular/probe_module.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdio.h>

namespace
{
// Refuses null or empty text and otherwise names the probe after it, so a test can see which text
// reached the creator.
t_module *create_probe(const char *text)
{
    return text != nullptr && text[0] != '\0' ? probe_new(text) : nullptr;
}

std::string dump(const std::function<void(FILE *)> &write)
{
    char *buffer = nullptr;
    size_t size = 0;
    FILE *file = open_memstream(&buffer, &size);
    write(file);
    // open_memstream settles buffer and size at fclose, so the copy must come after it. The buffer
    // comes from malloc and needs free().
    fclose(file);
    std::string text(buffer, size);
    free(buffer);
    return text;
}
} // namespace

TEST(TypeRepository, RegisterAllStandsTheTwelveCategoriesInOrder)
{
    std::unique_ptr<CTypeRepository> r(CTypeRepository::create());
    r->registerAll();
    const char *names[] = {"Default", "Generators", "Resonators", "Filters", "Envelopes", "Effects",
                           "In/Out",  "Logic",      "Sequencers", "Mixers",  "Routing",   "MIDI"};
    // This must stop the test on failure: with fewer categories, category(i) would be null in the
    // loop and name() would be called on it.
    ASSERT_EQ(r->categoryCount(), 12u);
    for (uint32_t i = 0; i < 12; ++i)
        EXPECT_STREQ(r->category(i)->name(), names[i]);
    EXPECT_EQ(r->category(12), nullptr);
    EXPECT_EQ(r->interfaceVersion(), 1);

    // getCategory finds before it creates; findCategory never creates.
    EXPECT_EQ(r->getCategory("Filters"), r->category(3));
    EXPECT_EQ(r->categoryCount(), 12u);
    EXPECT_EQ(r->findCategory("Inlets"), nullptr);
    // Names are matched with their case, so "filters" does not find "Filters".
    EXPECT_EQ(r->findCategory("filters"), nullptr);
    EXPECT_EQ(r->categoryCount(), 12u);
}

TEST(TypeRepository, NamesAreUniqueAcrossCategories)
{
    CTypeRepository r;
    CCategory *filters = r.getCategory("Filters");
    CCategory *effects = r.getCategory("Effects");
    CModuleType *lowpass = filters->addModuleType("lowpass");
    ASSERT_NE(lowpass, nullptr);
    // A name is unique over the whole repository, not just within one category, and the refused
    // type leaves Effects empty.
    EXPECT_EQ(effects->addModuleType("lowpass"), nullptr);
    EXPECT_EQ(effects->moduleTypeCount(), 0u);
    EXPECT_EQ(r.findModuleType("lowpass"), lowpass);
    EXPECT_EQ(r.lookupModuleType("lowpass"), lowpass);
    EXPECT_EQ(lowpass->category(), filters);
    EXPECT_EQ(r.findModuleType("highpass"), nullptr);
    EXPECT_EQ(r.findModuleType(nullptr), nullptr);

    CCategory *inlets = r.getCategory("In/Out")->getSubCategory("Inlets");
    EXPECT_EQ(r.getCategory("In/Out")->getSubCategory("Inlets"), inlets);
    EXPECT_EQ(inlets->parent(), r.findCategory("In/Out"));
    CModuleType *inlet = inlets->addModuleType("inlet_1");
    inlet->markInlet();
    EXPECT_EQ(r.findModuleType("inlet_1"), inlet);
    EXPECT_EQ(r.findCategory("Inlets"), nullptr); // sub-categories are not top-level
    // A type in a sub-category counts in the repository's total and takes the next index there.
    EXPECT_EQ(r.moduleTypeCount(), 2u);
    EXPECT_EQ(r.moduleType(0), lowpass);
    EXPECT_EQ(r.moduleType(1), inlet);
    EXPECT_EQ(r.moduleType(2), nullptr);

    // Taken off its category's list, the type is still found by name.
    EXPECT_EQ(filters->removeModuleType("lowpass"), filters);
    EXPECT_EQ(filters->moduleTypeCount(), 0u);
    EXPECT_EQ(r.findModuleType("lowpass"), lowpass);
    // The name stays taken after the removal, so it cannot be added again even to the same
    // category.
    EXPECT_EQ(filters->addModuleType("lowpass"), nullptr);
}

TEST(TypeRepository, ModuleTypeDescription)
{
    CTypeRepository r;
    CModuleType *t = r.getCategory("Generators")->addModuleType("osc");
    const char *same = "Oscillator";
    t->setNames(same, same, "{\\rtf1 osc}");
    EXPECT_STREQ(t->shortName(), "Oscillator");
    EXPECT_NE(t->shortName(), t->longName()); // two independent copies
    const char *stored = t->shortName();
    // The setter gets its own stored pointer back; freeing the old text before comparing would
    // leave that pointer dangling. The new long name, "Osc", is the text printed under "little
    // help" below.
    t->setNames(stored, "Osc", "{\\rtf1 osc}");
    EXPECT_EQ(t->shortName(), stored); // the stored text is not copied again
    t->setPanelLayout("layout");
    EXPECT_EQ(t->panelLayout(), nullptr);

    t->addInputName("freq");
    t->addInputName("sync");
    t->addOutputName("out");
    t->addIntegerParameter("rate", 44100, 1, 192000, false);
    t->addFloatParameter("detune", 0.5f, -1.0f, 1.0f, true);
    t->addMessage(1, "wave", "waveform");
    // A second message with id 1 is kept: findMessage(1) returns the first, "wave", while the dump
    // lists both and counts 3.
    t->addMessage(1, "wave2", "shadowed");
    t->addMessage(2, "level", "output level");
    EXPECT_EQ(t->inputCount(), 2u);
    EXPECT_EQ(t->inputName(2), nullptr);
    EXPECT_EQ(t->outputName(1), nullptr);
    EXPECT_STREQ(t->findMessage(1)->name(), "wave");
    EXPECT_EQ(t->findMessage(3), nullptr);
    CParameter *rate = t->parameter(0);
    EXPECT_EQ(rate->type(), 0);
    // An integer parameter (type 0) leaves its float fields at zero, and a float one (type 1) does
    // the same with its integer default.
    EXPECT_EQ(rate->floatDefault(), 0.0f);
    EXPECT_EQ(rate->floatMin(), 0.0f);
    EXPECT_EQ(rate->floatMax(), 0.0f);
    EXPECT_EQ(rate->intMax(), 192000);
    CParameter *detune = t->parameter(1);
    EXPECT_EQ(detune->type(), 1);
    EXPECT_EQ(detune->intDefault(), 0);
    EXPECT_TRUE(detune->isUserParameter());
    EXPECT_EQ(t->parameter(2), nullptr);

    // The comparison is exact, down to the space after the inlet and outlet counts and the six
    // decimals of the floats.
    EXPECT_EQ(dump([&](FILE *f) { writeModuleTypeDescription(t, f); }),
              "name = osc\n"
              "num_msg = 3\n"
              "\t 1, wave, waveform\n"
              "\t 1, wave2, shadowed\n"
              "\t 2, level, output level\n"
              "help : \n"
              " {\\rtf1 osc}\n"
              "little help : \n"
              " Osc\n"
              "#inlets = 2 \n"
              "\t 0 : freq\n"
              "\t 1 : sync\n"
              "#outlets = 1 \n"
              "\t 0 : out\n"
              "#param = 2\n"
              "\t rate (int): 44100 in [1, 192000]\n"
              "\t detune (float): 0.500000 in [-1.000000, 1.000000]\n"
              "\n"
              "-------------------------------------\n");

    // A removal closes the gap: "level" moves from position 2 to 1, "sync" and "detune" from 1 to
    // 0.
    t->removeMessage(1);
    t->removeInputName(0);
    t->removeParameter(0);
    t->removeOutputName(5); // out of range: nothing
    EXPECT_EQ(t->messageCount(), 2u);
    EXPECT_STREQ(t->message(1)->name(), "level");
    EXPECT_STREQ(t->inputName(0), "sync");
    EXPECT_STREQ(t->parameter(0)->name(), "detune");
    EXPECT_EQ(t->outputCount(), 1u);
}

TEST(TypeRepository, MarksCreatorsAndCustomTypes)
{
    CTypeRepository r;
    r.registerAll();
    CModuleType *t = r.getCategory("MIDI")->addModuleType("keys");
    EXPECT_FALSE(t->isPolyphonicKeyboard());
    t->markPolyphonicKeyboard();
    t->markHidden();
    EXPECT_TRUE(t->isPolyphonicKeyboard());
    EXPECT_TRUE(t->isHidden());
    // The marks are independent: setting two of them leaves these others clear.
    EXPECT_FALSE(t->isSpare1() || t->isSpare2() || t->isSpare3() || t->isOutlet());

    // A catalogued type without a creator yet creates nothing; its creator is never called.
    EXPECT_EQ(t->create("44100 1024 keys"), nullptr);
    t->setCreator(create_probe);
    t_module *m = t->create("k1");
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->name, "k1");
    module_free(m);

    CModuleType *custom = r.addCustomModuleType("frelk_string_mixer", create_probe);
    ASSERT_NE(custom, nullptr);
    EXPECT_STREQ(custom->shortName(), "frelk_string_mixer");
    EXPECT_STREQ(custom->longName(), "frelk_string_mixer");
    EXPECT_STREQ(custom->helpText(), "Extra module");
    EXPECT_EQ(custom->creator(), create_probe);
    // registerAll filled indexes 0 to 11, so the category for custom types, made when the first
    // one is added, lands at 12.
    EXPECT_STREQ(r.category(12)->name(), "Lua Synth Custom Modules");
    EXPECT_EQ(r.addCustomModuleType("frelk_string_mixer", create_probe), nullptr);
    // "keys" already sits in MIDI, so a custom type cannot take that name either, and the category
    // count stays at 13.
    EXPECT_EQ(r.addCustomModuleType("keys", create_probe), nullptr);
    EXPECT_EQ(r.categoryCount(), 13u);

    CTypeRepository fresh;
    EXPECT_EQ(fresh.addCustomModuleType(nullptr, create_probe), nullptr);
    EXPECT_EQ(fresh.categoryCount(), 0u); // nothing added, not even the category
}

TEST(TypeRepository, DumpWritesEveryTypeInRegistrationOrder)
{
    CTypeRepository r;
    // "b_gate" is registered before "a_pass", and "Logic" before "Default", so a dump sorted by
    // name would fail the comparison below.
    r.getCategory("Logic")->addModuleType("b_gate");
    r.getCategory("Default")->addModuleType("a_pass");
    const std::string text = dump([&](FILE *f) { r.dumpModuleTypes(f); });
    const size_t b = text.find("name = b_gate\n");
    const size_t a = text.find("name = a_pass\n");
    ASSERT_NE(b, std::string::npos);
    ASSERT_NE(a, std::string::npos);
    EXPECT_LT(b, a);
    EXPECT_NE(text.find("help : \n \n"), std::string::npos); // no help text yet: an empty line
}

TEST(TypeRepository, ParameterAndMessageSetters)
{
    CParameter p("gain", 1.0f, 0.0f, 2.0f, false);
    const char *stored = p.name();
    p.setName(stored);
    EXPECT_EQ(p.name(), stored);
    p.setName("level");
    EXPECT_STREQ(p.name(), "level");
    // The integer and float ranges are stored separately, so float values set after the type
    // becomes 0 are still kept.
    p.setType(0);
    p.setIntDefault(3);
    p.setIntMin(-1);
    p.setIntMax(9);
    p.setFloatDefault(0.25f);
    p.setFloatMin(-0.5f);
    p.setFloatMax(0.75f);
    p.setUserParameter(true);
    EXPECT_EQ(p.type(), 0);
    EXPECT_EQ(p.intDefault(), 3);
    EXPECT_EQ(p.intMin(), -1);
    EXPECT_EQ(p.intMax(), 9);
    EXPECT_EQ(p.floatDefault(), 0.25f);
    EXPECT_EQ(p.floatMin(), -0.5f);
    EXPECT_EQ(p.floatMax(), 0.75f);
    EXPECT_TRUE(p.isUserParameter());

    CMessage m(4, "cutoff", "filter cutoff");
    m.setId(5);
    m.setName("freq");
    // As with setName above, the setter is given its own stored text, which must come through
    // unchanged.
    m.setText(m.text());
    EXPECT_EQ(m.id(), 5);
    EXPECT_STREQ(m.name(), "freq");
    EXPECT_STREQ(m.text(), "filter cutoff");
}
