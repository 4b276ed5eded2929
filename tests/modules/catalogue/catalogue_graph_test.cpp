#include "modular/CTypeRepository.h"
#include "tests/modules/catalogue/catalogue_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

// A type without a creator is refused in words of its own, before the graph changes.
TEST(CatalogueGraph, TypeWithoutCreatorRaisesAndLeavesTheGraphAsItWas)
{
    const auto script = [](const std::string &call)
    {
        return "return function(lib)\n"
               "    lib.add('out', 'audio_out')\n"
               "    ok, message = pcall(" +
               call + ")\nend";
    };
    const struct
    {
        const char *call;
        const char *error;
    } cases[] = {
        {"lib.add, 'm', 'mult'", "Module type mult cannot be created"},
        {"lib.addPoly, 'm', 'mover'", "Module type mover cannot be created"},
        {"lib.add, 'm', 'audio_send', '1 2 3'", "Module type audio_send cannot be created"},
        {"lib.add, 'm', 'pr'", "Module type pr cannot be created"},
        {"lib.addPoly, 'm', 'inlet_3'", "Module type inlet_3 cannot be created"},
        // Listed entries whose modules have not come yet: refused the same way.
        {"lib.add, 'm', 'divider'", "Module type divider cannot be created"},
        {"lib.add, 'm', 'multi_mode'", "Module type multi_mode cannot be created"},
        {"lib.addPoly, 'm', 'bowed_multi_mode'", "Module type bowed_multi_mode cannot be created"},
        {"lib.add, 'm', 'Mult'", "Unknown module type: Mult"},
    };
    CatalogueEngine reference(script("tostring"));
    ASSERT_GE(reference.find("out"), 0) << reference.scriptError;
    for (const auto &c : cases)
    {
        CatalogueEngine engine(script(c.call));
        EXPECT_NE(engine.global("message").find(c.error), std::string::npos)
            << c.call << ": " << engine.global("message");
        EXPECT_EQ(engine.find("m"), -1) << c.call;
        EXPECT_EQ(engine.state(), reference.state()) << c.call;
    }
}

// Every catalogued type that has a creator, including the ones module changes add later: made by
// name with its default creation text, it renders finite samples and its state text reloads into a
// fresh graph unchanged.
TEST(CatalogueGraph, EveryLinkedEntryRendersAndRoundTripsItsState)
{
    CTypeRepository repository;
    repository.registerAll();
    int walked = 0;
    for (uint32_t i = 0; i < repository.moduleTypeCount(); ++i)
    {
        CModuleType *type = repository.moduleType(i);
        if (type->creator() == nullptr)
            continue;
        const std::string name = type->name();
        std::string script = "return function(lib)\n"
                             "    lib.add('m', '" +
                             name + "')\n    lib.add('out', 'stereo_audio_out')\n";
        if (type->outputCount() > 0)
            script += "    pcall(lib.connect, 'm', 1, 'out', 1)\n"
                      "    pcall(lib.connect, 'm', 1, 'out', 2)\n";
        script += "end";
        CatalogueEngine a(script);
        ASSERT_GE(a.find("m"), 0) << name << " " << a.scriptError;
        for (int block = 0; block < 3; ++block)
        {
            const std::vector<float> out = a.render();
            for (float v : out)
                ASSERT_TRUE(std::isfinite(v)) << name << " block " << block;
        }
        const std::string text = a.state();
        EXPECT_NE(text.find(" m version"), std::string::npos) << name << "\n" << text;
        CatalogueEngine b(script);
        ASSERT_EQ(b.load(text), 0) << name;
        EXPECT_EQ(b.state(), text) << name;
        ++walked;
    }
    EXPECT_GE(walked, 6) << "the host audio, transport and keyboard entries at least";
}
