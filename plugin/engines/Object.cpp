/*
 * Connects seven graph parameters to the stored values of the embedded wrapper. setup registers
 * the parameters, builds the engine and then pushes each value; later changes take the same path
 * through parameterChanged. That only stores a value: the engine receives it when process calls
 * render, which hands over the stored values before the first sub-block.
 */
#include "plugin/engines/Object.h"

namespace
{
struct ParameterRow
{
    const char *name;
    float minimum, maximum, defaultValue;
};

// The row number is the parameter id, so the rows must keep the order of ParameterId.
const ParameterRow PARAMETER_ROWS[Object::kParameterCount] = {
    {"Type", 0.0f, 5.0f, 0.0f},       {"Pitch", 20.0f, 4000.0f, 261.62558f},
    {"Material", -2.5f, 0.0f, -1.0f}, {"Position", 0.05f, 0.5f, 0.25f},
    {"Tone", -1.0f, 1.0f, 0.0f},      {"Decay", 0.005f, 5.0f, 2.63438f},
    {"Mix", -1.0f, 1.0f, 0.0f},
};
} // namespace

void Object::setup(std::istream &)
{
    for (int id = 0; id < kParameterCount; ++id)
    {
        const ParameterRow &row = PARAMETER_ROWS[id];
        // init takes the default before the limits, unlike the order of the row's fields.
        parameters[id].init(id, row.name, row.defaultValue, row.minimum, row.maximum);
        addParameter(&parameters[id], 0);
    }
    wrapper.setSampleRate((float)sampleRate);
    // Building the engine stored its own port defaults; the parameters' values are what the
    // engine must hear (and what a saved state stores).
    for (int id = 0; id < kParameterCount; ++id)
        parameterChanged(id, 0);
}

void Object::parameterChanged(int id, intptr_t)
{
    if (id < 0 || id >= kParameterCount)
        return;
    const float v = parameters[id].value;
    // Type is stored one higher because the wrapper subtracts 1 again for integer-mode ports: Type
    // 2 is stored as 3 and handed over as 2.
    wrapper.setParameter((uint64_t)id, id == typeId ? v + 1.0f : v);
}

void Object::process(int numFrames)
{
    const float *inputs[2] = {inputBuffer(1), inputBuffer(2)};
    float *outputs[2] = {outputBuffer(1), outputBuffer(2)};
    if (inputs[0] == nullptr || inputs[1] == nullptr || outputs[0] == nullptr ||
        outputs[1] == nullptr || wrapper.getEngine() == nullptr)
        return;
    wrapper.render(inputs, outputs, numFrames);
}

Object::~Object()
{
    // release() sets the engine pointer to null, so the wrapper's own destructor finds nothing
    // left to free.
    wrapper.release();
}
