#include "modules/resonator/nano/NanoSelector.h"

void NanoSelector::init(float)
{
    kSelector.init("kSelector", kNanoLowest, kNanoHighest, kNanoRampImmediate, 0.0f);
    kIn1.init("kIn1", kNanoLowest, kNanoHighest, kNanoRampImmediate, 0.0f);
    kIn2.init("kIn2", kNanoLowest, kNanoHighest, kNanoRampImmediate, 0.0f);
    kIn3.init("kIn3", kNanoLowest, kNanoHighest, kNanoRampImmediate, 0.0f);
    kOutValue = {"kOutValue", 0.0f};
}

void NanoSelector::process()
{
    kSelector.update();
    // The selector's range is the whole float range: the index is held to the three inputs.
    NanoPort *inputs[] = {&kIn1, &kIn2, &kIn3};
    NanoPort &selected = *inputs[nanoClampedIndex(kSelector.current, 3)];
    selected.update();
    kOutValue.value = selected.current;
}
