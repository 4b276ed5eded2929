// The "In/Out" category: MIDI sources, host audio inputs and outputs, the transport followers and
// the sub-patch inlets and outlets, each group in a sub-category of its own.
#include "modular/CTypeRepository.h"
#include "modules/catalogue/category_fills.h"
#include "modules/catalogue/creator_links.h"
#include "platform/text_scan.h"

#include <string>

namespace
{
// The MIDI sources read the MIDI channel handling where other entries have the buffer size.
constexpr CatalogueArgument NEW_MIDI_CHANNEL_HANDLING =
    intArgument("New MIDI Channel Handling", 1, 0, 4096, SETTING);
// Taken by the six keyboard rows but not by the controller rows. Negative values down to -2 are
// accepted as well.
constexpr CatalogueArgument PITCH_WHEEL_RANGE =
    floatArgument("Pitch Wheel Range", 1.0, -2.0, 2.0, USER);
// Every row of the MIDI table has this argument. The range holds 17 values, 0 to 16, with 0 as the
// default.
constexpr CatalogueArgument MIDI_CHANNEL = intArgument("MIDI Channel", 0, 0, 16, USER);
// The default equals the minimum, 2. The three polyphonic velocity keyboards share this argument;
// polykey writes its own because its maximum is 32.
constexpr CatalogueArgument VOICES = intArgument("Number of Voices", 2, 2, 64, USER);

// The ids of these shared messages start at 2, and no row of the MIDI table uses id 1.
constexpr CatalogueMessage STRETCH_MESSAGE = {2, "Stretch", "Stretches octaves"};
// Goes together with the stretch message in every row that has either; the in-tune keyboard has
// neither and numbers its own messages from 10.
constexpr CatalogueMessage ERROR_MESSAGE = {3, "Error", "Adds a random error to the pitch"};
// Only for rows with a velocity output. The in-tune keyboard has such an output too, but lists the
// same label and tooltip under id 40.
constexpr CatalogueMessage VELOCITY_MESSAGE = {4, "Velocity", "Makes the velocity curve sharper"};

// Shared word for word by the velocity keyboards, each under its own title.
const std::initializer_list<const char *> polyvkeyHelp = {
    "The {\\b Polyvkey} module reads a MIDI keyboard to play polyphonic patches. It is",
    "always used with a {\\b Polymixer}: the polyphonic patch is made of the modules",
    "between the two, and the number of voices argument sets how many voices it plays.",
    "It has no input and three outputs. The first one is the gate: 0 V when no key is",
    "played, 1 V when a key is played. The second one is the note signal at 1 V per",
    "octave (1/12 V per semitone), 0 V being C3, the middle C, so that C2 is -1 V and C4",
    "+1 V; the {\\b stretch} and {\\b error} knobs modify it by stretching the octaves and",
    "adding a random error to the pitch of each note. The third one is a signal",
    "proportional to the key velocity, whose response the {\\b velocity} knob shapes.",
    "The pitch wheel range (1 V per octave, at most 2 V) and the {\\i MIDI channel } are",
    "arguments of the module."};

// The four polyphonic keyboards carry MARK_POLYPHONIC_KEYBOARD, while the monophonic ones and the
// controllers set no mark; a new polyphonic row needs the flag, as nothing derives it from the
// voices argument. The three rows sharing polyvkeyHelp leave the title null, so each text is
// headed by its own display name. Markup such as {\b Polymixer} inside a line passes through the
// frame unchanged, so its braces must balance or they would upset the group that the frame closes.
const CatalogueEntry midiEntries[] = {
    {"polyvkey",
     "Polyvkey",
     nullptr,
     {nullptr, nullptr, polyvkeyHelp},
     {},
     {"Output Gate Signal", "Output Pitch Signal", "Output Velocity Signal"},
     {SAMPLING_RATE, NEW_MIDI_CHANNEL_HANDLING, PITCH_WHEEL_RANGE, MIDI_CHANNEL, VOICES},
     {STRETCH_MESSAGE, ERROR_MESSAGE, VELOCITY_MESSAGE},
     MARK_POLYPHONIC_KEYBOARD},
    {"polykey",
     "Polykey",
     nullptr,
     {nullptr,
      nullptr,
      {"The {\\b Polykey} module reads a MIDI keyboard to play polyphonic patches. It is",
       "always used with a {\\b Polymixer}: the polyphonic patch is made of the modules",
       "between the two, and the number of voices argument sets how many voices it plays.",
       "It has no input and two outputs. The first one is the gate: 0 V when no key is",
       "played, 1 V when a key is played. The second one is the note signal at 1 V per",
       "octave (1/12 V per semitone), 0 V being C3, the middle C, so that C2 is -1 V and C4",
       "+1 V; the {\\b stretch} and {\\b error} knobs modify it by stretching the octaves and",
       "adding a random error to the pitch of each note.",
       "The pitch wheel range (1 V per octave, at most 2 V) and the {\\i MIDI channel } are",
       "arguments of the module."}},
     {},
     {"Output Gate Signal", "Output Pitch Signal"},
     {SAMPLING_RATE, NEW_MIDI_CHANNEL_HANDLING, PITCH_WHEEL_RANGE, MIDI_CHANNEL,
      intArgument("Number of Voices", 2, 2, 32, USER)},
     {STRETCH_MESSAGE, ERROR_MESSAGE},
     MARK_POLYPHONIC_KEYBOARD},
    {"pm_polyvkey",
     "PM Polyvkey",
     nullptr,
     {nullptr, nullptr, polyvkeyHelp},
     {"Input Sync Signal"},
     {"Output Gate Signal", "Output Pitch Signal", "Output Velocity Signal"},
     {SAMPLING_RATE, NEW_MIDI_CHANNEL_HANDLING, PITCH_WHEEL_RANGE, MIDI_CHANNEL, VOICES},
     {STRETCH_MESSAGE,
      ERROR_MESSAGE,
      VELOCITY_MESSAGE,
      {5, "Mono/Poly", "Switches keyboard between monophonic and polyphonic mode"}},
     MARK_POLYPHONIC_KEYBOARD},
    {"itpolyvkey",
     "In-Tune Polyvkey",
     nullptr,
     {nullptr, nullptr, polyvkeyHelp},
     {},
     {"Output Gate Signal", "Output Pitch Signal", "Output Velocity Signal"},
     {SAMPLING_RATE, NEW_MIDI_CHANNEL_HANDLING, PITCH_WHEEL_RANGE, MIDI_CHANNEL, VOICES},
     {{10, "Tuning Depth", "Depth of auto-tuning effect."},
      {11, "Tuning Time", "Time before notes are retuned when the chord changes."},
      {12, "Tuning Error", "Amount of tuning error at the beginning of a new note."},
      {13, "Tuning On-Off", "Activate/deactivate automatic tuning"},
      {20, "Tempered Lowest", "Temperament will be determined by lowest note played"},
      {21, "Lowest Muted", "Lowest note pressed will not be heard."},
      {40, "Velocity", "Makes the velocity curve sharper"}},
     MARK_POLYPHONIC_KEYBOARD},
    {"keyboard",
     "Keyboard",
     nullptr,
     {nullptr,
      nullptr,
      {"This module is a classical monophonic keyboard, like the ones found on hardware",
       "synthesizers, with high-note priority. It has no input and two outputs: a gate",
       "(0 V when no key is played, 1 V when one or more keys are played) and a pitch",
       "signal at 1 V per octave, 0 V being the middle C (C3), which the {\\b stretch} and",
       "{\\b error} knobs modify. The pitch wheel range (1 V per octave, at most 2 V) and",
       "the {\\i MIDI channel } are arguments of the module."}},
     {},
     {"Output Gate Signal", "Output Pitch Signal"},
     {SAMPLING_RATE, NEW_MIDI_CHANNEL_HANDLING, PITCH_WHEEL_RANGE, MIDI_CHANNEL},
     {STRETCH_MESSAGE, ERROR_MESSAGE},
     NO_FLAGS},
    {"vkeyboard",
     "VKeyboard",
     nullptr,
     {nullptr,
      nullptr,
      {"This module is a classical monophonic keyboard, like the ones found on hardware",
       "synthesizers, with high-note priority. It has no input and three outputs: a gate",
       "(0 V when no key is played, 1 V when one or more keys are played), a pitch",
       "signal at 1 V per octave, 0 V being the middle C (C3), which the {\\b stretch} and",
       "{\\b error} knobs modify, and a signal proportional to the key velocity, whose",
       "response the {\\b velocity} knob shapes. The pitch wheel range (1 V per octave, at",
       "most 2 V) and the {\\i MIDI channel } are arguments of the module."}},
     {},
     {"Output Gate Signal", "Output Pitch Signal", "Output Velocity Signal"},
     {SAMPLING_RATE, NEW_MIDI_CHANNEL_HANDLING, PITCH_WHEEL_RANGE, MIDI_CHANNEL},
     {STRETCH_MESSAGE, ERROR_MESSAGE, VELOCITY_MESSAGE},
     NO_FLAGS},
    {"damper",
     "Damper",
     nullptr,
     {nullptr,
      nullptr,
      {"This module receives the sustain pedal (MIDI controller 64) of the given",
       "{\\i MIDI channel }. It has no input and one output, which is 1 while the pedal is",
       "pressed and 0 when it is released. It has no front panel control."}},
     {},
     {"Output Gate Signal"},
     {SAMPLING_RATE, NEW_MIDI_CHANNEL_HANDLING, MIDI_CHANNEL},
     {},
     NO_FLAGS},
    {"mod_wheel",
     "Modulation Wheel",
     nullptr,
     {nullptr,
      nullptr,
      {"This module receives the modulation wheel (MIDI controller 1) of the given",
       "{\\i MIDI channel }. It has no input and one output, between 0 and 1, following",
       "the position of the wheel. It has no front panel control."}},
     {},
     {"Output Signal"},
     {SAMPLING_RATE, NEW_MIDI_CHANNEL_HANDLING, MIDI_CHANNEL},
     {},
     NO_FLAGS},
    {"breath_ctrl",
     "Breath Controller",
     nullptr,
     {nullptr,
      nullptr,
      {"This module receives the breath controller (MIDI controller 2) of the given",
       "{\\i MIDI channel }. It has no input and one output, between 0 and 1, following",
       "the blowing strength. It has no front panel control."}},
     {},
     {"Output Signal"},
     {SAMPLING_RATE, NEW_MIDI_CHANNEL_HANDLING, MIDI_CHANNEL},
     {},
     NO_FLAGS},
    {"pitch_wheel",
     "Pitch Wheel",
     nullptr,
     {nullptr,
      nullptr,
      {"This module reads the pitch wheel of a keyboard on the given {\\i MIDI channel }.",
       "Its output lies between -1 and 1 and is 0 when the wheel is not moved. It has no",
       "input and no front panel control."}},
     {},
     {"Output Signal"},
     {SAMPLING_RATE, NEW_MIDI_CHANNEL_HANDLING, MIDI_CHANNEL},
     {},
     NO_FLAGS},
    {"after_touch",
     "After Touch",
     nullptr,
     {nullptr,
      nullptr,
      {"This module receives the after touch of a keyboard on the given",
       "{\\i MIDI channel }. Its output lies between 0 and 1. It has no input and no front",
       "panel control."}},
     {},
     {"Output Signal"},
     {SAMPLING_RATE, NEW_MIDI_CHANNEL_HANDLING, MIDI_CHANNEL},
     {},
     NO_FLAGS},
};

// The audio_in help is given whole, so fillCatalogueEntry uses it as it stands, and the separators
// and the closing "\par} " must be kept by hand. It reads just as frameRtfHelp would build it from
// two lines. Both rows need MARK_AUDIO_INPUT for the type to be marked as an audio input.
const CatalogueEntry inputEntries[] = {
    {"audio_in",
     "Audio In",
     nullptr,
     {"{{\\b Audio In} \\par This module gets a monophonic input signal from a host application "
      "\\par such as a sequencer and sends it to its output. \\par} ",
      nullptr,
      {}},
     {},
     {"Output Signal"},
     {SAMPLING_RATE, BUFFER_SIZE},
     {},
     MARK_AUDIO_INPUT},
    {"stereo_audio_in",
     "Stereo Audio In",
     nullptr,
     {nullptr,
      nullptr,
      {"This module gets a stereophonic input signal from a host application",
       "such as a sequencer and sends it to its outputs."}},
     {},
     {"Output Left Signal", "Output Right Signal"},
     {SAMPLING_RATE, BUFFER_SIZE},
     {},
     MARK_AUDIO_INPUT},
};

// The level meter takes a signal but sends none to the sound card, so it alone goes without
// MARK_AUDIO_OUTPUT. An empty output list means that no output names are added.
const CatalogueEntry outputEntries[] = {
    {"level",
     "Level",
     nullptr,
     {nullptr,
      nullptr,
      {"This module is a VU meter showing the RMS (root mean square) value of a signal,",
       "1 V being the full scale. It has one input and no output."}},
     {"Input Signal"},
     {},
     {SAMPLING_RATE, BUFFER_SIZE},
     {},
     NO_FLAGS},
    {"audio_out",
     "Audio Out",
     nullptr,
     {nullptr,
      nullptr,
      {"This module sends its one input, a mono signal, to the left and right channels of",
       "the sound card, through a saturation curve like the one of a hardware amplifier:",
       "samples between -0.7 V and +0.7 V pass linearly, higher voltages are reduced to",
       "lie within -1 V to +1 V."}},
     {"Input Signal"},
     {},
     {SAMPLING_RATE, BUFFER_SIZE},
     {{1, "On", "Switch the audio_out"}},
     MARK_AUDIO_OUTPUT},
    {"stereo_audio_out",
     "Stereo Audio Out",
     nullptr,
     {nullptr,
      nullptr,
      {"This module sends its two inputs to the sound card, the first one to the left",
       "channel and the second one to the right channel, through a saturation curve like",
       "the one of a hardware amplifier: samples between -0.7 V and +0.7 V pass linearly,",
       "higher voltages are reduced to lie within -1 V to +1 V."}},
     {"Input Left Signal", "Input Right Signal"},
     {},
     {SAMPLING_RATE, BUFFER_SIZE},
     {{1, "On", "Switch the stereo_audio_out"}},
     MARK_AUDIO_OUTPUT},
};

// The help of the first row explains its outputs by position: clock, gate, reset. The port list
// has to keep that order. Neither row takes a mark or a message.
const CatalogueEntry syncEntries[] = {
    {"master_sync_input",
     "Master Sync Input",
     nullptr,
     {nullptr,
      nullptr,
      {"This module outputs synchronisation signals that follow the settings of the",
       "{\\b Sync} module of the player, whose clock comes from the host sequencer, or",
       "from an external MIDI source when it is set to external. The first output is a",
       "clock that drives the modules with a sync input (sequencers, {\\b Sync Lfo},",
       "{\\b Sync Delay}). The second one is a gate that is 1 V while the play button of",
       "the {\\b Sync} module is active and 0 V otherwise (for sequencers, players or the",
       "{\\b Master Recorder Trig}). The third one is a reset signal that re-synchronises",
       "the modules that have a reset input."}},
     {},
     {"Sync Signal", "Start / Stop Signal", "Reset Signal"},
     {SAMPLING_RATE, BUFFER_SIZE},
     {},
     NO_FLAGS},
    {"master_recorder_trig",
     "Master Recorder Trig",
     nullptr,
     {nullptr,
      nullptr,
      {"This module triggers the master recorder from a gate input, such as the",
       "{\\i Start / Stop Signal } of a sequencer. With the selector of the recorder at",
       "\"Gate\" a rising edge starts the recording and a falling edge stops it, at",
       "\"Trig\" a rising edge starts it, and at \"None\" the gate is ignored. The gates of",
       "several such modules in one patch are combined with a logical OR."}},
     {"Start / Stop Signal"},
     {},
     {SAMPLING_RATE, BUFFER_SIZE},
     {},
     NO_FLAGS},
};

// The conditional operator can't choose between bare braces, so the empty list needs a name to be
// picked in fillSubPatchPorts.
const std::initializer_list<const char *> noPorts = {};
// A format, not a finished name: it needs a port counter above 0, otherwise the type would get one
// port literally called "inlet #%d". Inlets have outputs only, which feed the sub-patch from
// within.
const std::initializer_list<const char *> inletOutputs = {"inlet #%d"};
// The mirror case: outlets have inputs only.
const std::initializer_list<const char *> outletInputs = {"outlet #%d"};

// Inlets and outlets are made in a loop: names, help and port names from the counter. The
// display names put two blanks before 1 to 9 and one before 10 to 12.
void fillSubPatchPorts(CCategory *category, bool inlets, creator_lookup lookup)
{
    // One type for each port count, so a pass of the loop registers twelve types with 1 to 12
    // ports, 78 ports in all. The help text below states the limit of 12 in words and must change
    // along with this bound.
    for (int n = 1; n <= 12; ++n)
    {
        // Makes up for the missing digit, so that all display names of one direction are equally
        // long: "Inlet  9" and "Inlet 10" both take eight characters.
        const char *spacer = n <= 9 ? " " : "";
        // The name the type is registered under and the one the creator lookup is asked for,
        // without padding: inlet_1 to inlet_12. This string and the ones below are locals because
        // the entry holds bare pointers; they last until the end of the loop body, past the call
        // that reads the entry.
        const std::string typeName = text_format(inlets ? "inlet_%d" : "outlet_%d", n);
        const std::string displayName =
            text_format(inlets ? "Inlet %s%d" : "Outlet %s%d", spacer, n);
        // Heads the help without any blank, "Inlet3", unlike the display name.
        const std::string title = text_format(inlets ? "Inlet%d" : "Outlet%d", n);
        // Picks the singular wording in the sentences that follow.
        const bool one = n == 1;
        // For n = 1 an inlet reads "creates 1 input for a sub-patch.", for n = 3 "creates 3 inputs
        // for a sub-patch."
        const std::string opening =
            text_format("This module creates %d %s for a sub-patch.", n,
                        inlets ? (one ? "input" : "inputs") : (one ? "output" : "outputs"));
        // This line and the next form one sentence, and the part that depends on n changes sides:
        // inlets have it here, outlets in the closing line. For outlet_1 the two read "The outputs
        // of the sub-patch that are to reach another patch" and "are connected to its input."
        const std::string middle =
            inlets ? text_format("Its %s connected to the inputs of the sub-patch that are to",
                                 one ? "output is" : "outputs are")
                   : std::string("The outputs of the sub-patch that are to reach another patch");
        // Continues the sentence of the middle line, so neither can be reworded alone.
        const std::string closing =
            inlets ? std::string("be reached from another patch.")
                   : text_format("are connected to its %s.", one ? "input" : "inputs");
        // The list holds pointers into the strings above, and its array lasts only until the end
        // of this statement. That is enough, because frameRtfHelp copies the characters into the
        // string it returns.
        const std::string help = frameRtfHelp(
            title.c_str(),
            {opening.c_str(), middle.c_str(), closing.c_str(),
             "A sub-patch has 0 to 12 inputs and 0 to 12 outputs, at least one input or output,",
             inlets ? "and a patch with an {\\b Inlet} module counts as a sub-patch."
                    : "and a patch with an {\\b Outlet} module counts as a sub-patch."});
        // The help goes in as finished text, so fillCatalogueEntry frames nothing and the title
        // stays null. The long name is the type name, for example "inlet_3" beside the display
        // name "Inlet  3". Fields are filled by position: inputs come before outputs, then the
        // empty arguments and messages.
        const CatalogueEntry entry = {typeName.c_str(),
                                      displayName.c_str(),
                                      typeName.c_str(),
                                      {help.c_str(), nullptr, {}},
                                      inlets ? noPorts : outletInputs,
                                      inlets ? inletOutputs : noPorts,
                                      {},
                                      {},
                                      inlets ? MARK_INLET : MARK_OUTLET};
        // Passing n as the port counter expands the single format into n names: inlet_3 gets
        // "inlet #1", "inlet #2" and "inlet #3". If the type name is taken, the entry is passed
        // over and the loop goes on with the next number.
        fillCatalogueEntry(category, entry, lookup, n);
    }
}
} // namespace

// Offers 42 entries in all: 18 from the four tables and 24 from the two loops. The same lookup
// serves every group, so a caller can swap the creators without touching the data.
void fillInOut(CTypeRepository *repository, creator_lookup lookup)
{
    CCategory *inOut = repository->getCategory("In/Out");
    // Only the sub-categories receive types; none is added to "In/Out" itself. The tables are
    // passed without a port counter, so their port names are taken literally.
    fillCatalogueEntries(inOut->getSubCategory("MIDI"), midiEntries, lookup);
    fillCatalogueEntries(inOut->getSubCategory("Inputs"), inputEntries, lookup);
    fillCatalogueEntries(inOut->getSubCategory("Outputs"), outputEntries, lookup);
    fillCatalogueEntries(inOut->getSubCategory("Sync"), syncEntries, lookup);
    // The flag selects the direction for names, help, ports and mark together, so it has to agree
    // with the sub-category named beside it.
    fillSubPatchPorts(inOut->getSubCategory("Inlets"), true, lookup);
    fillSubPatchPorts(inOut->getSubCategory("Outlets"), false, lookup);
}

void CTypeRepository::fillInOutCategory(CTypeRepository *repository)
{
    fillInOut(repository, findLinkedCreator);
}
