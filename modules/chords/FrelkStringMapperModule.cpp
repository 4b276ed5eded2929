#include "modules/chords/FrelkStringMapperModule.h"

void FrelkStringMapperModule::setup(std::istream &)
{
    setAllPortsEventPorts();
}

void FrelkStringMapperModule::process(int) {}
