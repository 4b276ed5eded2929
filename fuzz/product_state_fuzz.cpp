// Fuzz target for module state texts: any bytes are loaded as the state of the product's graph
// (built from the product scripts, at 44,100 Hz), after the graph went back to the state it was
// built with. The graph must then play a note and save its state again. (Settings that drive the
// voice modules beyond float range may give non-finite samples: the plug-in core's output clamp
// is the layer that answers for those.)
#include "fuzz/fuzz_target.h"
#include "modular/MidiEventList.h"
#include "modular/TempoInfo.h"
#include "plugin/engines/OldSchoolSynthWrapper.h"
#include "plugin/engines/ProductSynth.h"
#include "plugin/graph/LuaSynth.h"
#include "plugin/graph/LuaSynthInterface.h"

#include <filesystem>
#include <iostream>
#include <locale>
#include <sstream>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <vector>

namespace
{
const char *const productScripts[] = {"support.lua", "qel_env_setup.lua",
                                      "multi_parameter_converter.lua", "oxlin_parvek_kp5_graph.lua",
                                      "oxlin_parvek_kp5_params.lua"};

std::filesystem::path programFiles;
OldSchoolSynthWrapper *product = nullptr;
std::string builtState;

void removeProgramFiles()
{
    destroyProductSynth(product);
    std::error_code ignored;
    std::filesystem::remove_all(programFiles, ignored);
}

void require(bool condition, const char *what)
{
    if (!condition)
    {
        fprintf(stderr, "product state invariant broken: %s\n", what);
        abort();
    }
}

// The product folder in a scratch program-files folder, as an installation lays it out.
void installProduct()
{
    const char *tmp = getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/product_state_fuzz_XXXXXX";
    require(mkdtemp(pattern.data()) != nullptr, "a scratch folder");
    programFiles = pattern;
    const std::filesystem::path folder = programFiles / "Tevrin Sound Labs" / "Oxlin Parvek KP-5";
    std::filesystem::create_directories(folder);
    for (const char *script : productScripts)
        std::filesystem::copy_file(std::filesystem::path(QEL_SOURCE_DIR) / "product" / script,
                                   folder / script);
    setenv("PROGRAMFILES", programFiles.c_str(), 1);
}

std::string savedState()
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    product->synthInterface()->graph()->saveModule(1, out);
    return out.str();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    std::cout.setstate(std::ios::badbit);
    installProduct();
    product = createProductSynth();
    require(product != nullptr && product->synthInterface()->graph() != nullptr,
            "the product graph is built");
    builtState = savedState();
    atexit(removeProgramFiles);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    LuaSynthInterface *engine = product->synthInterface();
    engine->dispatch(DSP_LOAD_STATE, (void *)builtState.c_str(), nullptr);
    const std::string text((const char *)data, size);
    engine->dispatch(DSP_LOAD_STATE, (void *)text.c_str(), nullptr);

    std::vector<float> left(256), right(256);
    float *outputs[] = {left.data(), right.data()};
    MidiEventList midi;
    midi.add(0, 0x90, 60, 100);
    HostTimeInfo time;
    product->process(&midi, nullptr, nullptr, outputs, 256, 0, 2, &time);
    savedState();
    return 0;
}
