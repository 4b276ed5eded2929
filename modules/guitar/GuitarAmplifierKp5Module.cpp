/*
 * Turns one three-position switch into the channel and bite flag that the shared render takes. The
 * switch is read at each block, and resetSmoothing uses the same test for the channel it settles.
 */
#include "modules/guitar/GuitarAmplifierKp5Module.h"

void GuitarAmplifierKp5Module::setup(std::istream &)
{
    setupChains();
    onOff.init(onOffId, 1, "OnOff", "Off", "On");
    channel.init(channelId, 0, "Channel", "Normal", "Bright", "Hot");
    addParameter(&onOff, 0);
    addParameter(&channel, 0);
    registerLevels();
}

void GuitarAmplifierKp5Module::process(int numFrames)
{
    const int voicing = channel.getMidiValue();
    render(numFrames, voicing == hot, voicing == 1);
}

void GuitarAmplifierKp5Module::resetSmoothing()
{
    chains.resetChannel(channel.getMidiValue() == hot);
}
