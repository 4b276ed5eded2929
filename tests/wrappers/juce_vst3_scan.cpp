// Scans a VST 3 bundle with JUCE's own hosting classes, as JUCE-based hosts scan it, and prints one
// line per class found: name|maker|instrument or effect|inputs|outputs. Fails when it finds none.
#include <juce_audio_processors/juce_audio_processors.h>

#include <stdio.h>

int main(int argc, char **argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: juce_vst3_scan <bundle>\n");
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI juce;
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, juce::String::fromUTF8(argv[1]));
    for (const juce::PluginDescription *description : found)
        printf("%s|%s|%s|%d|%d\n", description->name.toRawUTF8(),
               description->manufacturerName.toRawUTF8(),
               description->isInstrument ? "instrument" : "effect", description->numInputChannels,
               description->numOutputChannels);
    return found.isEmpty() ? 1 : 0;
}
