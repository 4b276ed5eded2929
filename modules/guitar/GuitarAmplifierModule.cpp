/*
 * Supplies the shared render with a channel and a bite flag from two independent switches. Both
 * are read at each block, so a bite change needs no handling in parameterChanged.
 */
#include "modules/guitar/GuitarAmplifierModule.h"

void GuitarAmplifierModule::setup(std::istream &)
{
    setupChains();
    onOff.init(onOffId, 1, "OnOff", "Off", "On");
    channel.init(channelId, 0, "Channel", "Channel 1", "Channel 2");
    channel1Bite.init(channel1BiteId, 1, "Channel1Bite", "Off", "On");
    addParameter(&onOff, 0);
    addParameter(&channel, 0);
    addParameter(&channel1Bite, 0);
    registerLevels();
}

void GuitarAmplifierModule::process(int numFrames)
{
    render(numFrames, channel.getMidiValue() != 0, channel1Bite.getMidiValue() > 0);
}

void GuitarAmplifierModule::resetSmoothing()
{
    chains.resetChannel(channel.getMidiValue() == 1);
}
