// The "Filters" category: fixed and voltage-controlled lowpass, highpass and bandpass filters, the
// voice's multimode filter and a comb filter.
#include "modular/CTypeRepository.h"
#include "modules/catalogue/category_fills.h"
#include "modules/catalogue/creator_links.h"

namespace
{
// Shared by six rows: the three that take variableArguments, and lowpass1, lowpass2 and highpass1.
// A change to the default or the range reaches them all. The multimode filter has no such argument
// and offers its cutoff as a message only.
constexpr CatalogueArgument CUTOFF =
    floatArgument("Cutoff Frequency (Hz)", 500.0, 1.0, 20000.0, USER);
// The same default and range as CUTOFF under another name, for the three bandpass rows.
constexpr CatalogueArgument CENTER =
    floatArgument("Center Frequency (Hz)", 500.0, 1.0, 20000.0, USER);
// Reaches the rows through variableArguments only. It differs from RESONANCE in its lower bound
// alone: 0.005 lies inside this range but below the 0.01 at which the other one starts. Both
// register under the same argument name.
constexpr CatalogueArgument WIDE_RESONANCE = floatArgument("Resonance", 1.0, 0.001, 50.0, USER);
// For the bandpass rows. The lowpass2 row writes out its own resonance argument because its
// maximum is 20 instead of 50.
constexpr CatalogueArgument RESONANCE = floatArgument("Resonance", 1.0, 0.01, 50.0, USER);

// The id is part of the data and is passed on as written, not derived from the row's position. The
// multimode filter numbers its cutoff 2 and its resonance 3, so it can't reuse this constant or
// the next one and spells both messages out.
constexpr CatalogueMessage CUTOFF_MESSAGE = {1, "Cutoff Frequency", "Set the cutoff frequency"};
// Rows with another tooltip for id 2, such as "Set the Q-factor" in lowpass2 or "Set the
// bandwidth" in vbandpass2, write their own message.
constexpr CatalogueMessage RESONANCE_MESSAGE = {2, "Resonance", "Set the resonance of the filter"};
// The two modulation messages fit the filters whose cutoff is modulated. The vbandpass2 row keeps
// ids 3 and 4 but words its tooltips differently, and comb gives the same labels the ids 5 and 6.
constexpr CatalogueMessage MOD_ONE = {3, "Mod #1", "Set the rate of modulation input #1"};
constexpr CatalogueMessage MOD_TWO = {4, "Mod #2", "Set the rate of modulation input #2"};
// Used by variableMessages and vbandpass2; vlowpass4 has its own id 5 because its tooltip reads
// "Inverts the modulation signal".
constexpr CatalogueMessage INVERTER = {5, "Inverter", "Invert the modulation signal"};

// The variable filters' arguments and messages.
const std::initializer_list<CatalogueArgument> variableArguments = {SAMPLING_RATE, BUFFER_SIZE,
                                                                    CUTOFF, WIDE_RESONANCE};
// Used by vlowpass2 and vhighpass2; vlowpass4 repeats the first four messages by hand, since a
// list can't be reused with one element changed. Copying an initializer_list into an entry copies
// a reference to the elements, not the elements, so these shared lists stand at namespace scope,
// where their arrays live as long as the table.
const std::initializer_list<CatalogueMessage> variableMessages = {CUTOFF_MESSAGE, RESONANCE_MESSAGE,
                                                                  MOD_ONE, MOD_TWO, INVERTER};

// Ports are added in list order, and the help texts speak of the first, second and third input, so
// a change of order here must be made in those texts too.
const std::initializer_list<const char *> modulatedInputs = {
    "Input Signal", "Cutoff Modulation Input #1", "Cutoff Modulation Input #2"};
// For the five filters without modulation inputs.
const std::initializer_list<const char *> oneInput = {"Input Signal"};
// The two rows with the fourth-order help name their output "Output Filtered Signal" instead and
// so don't use this list.
const std::initializer_list<const char *> oneOutput = {"Output Signal"};

// How the two-pole variable filters' texts end, its lines already joined.
constexpr const char *MODULATED_CUTOFF_STORY =
    "setting the amplitude of the components around the cutoff frequency. The first \\par "
    "input is the signal to filter, the second and third inputs are modulation signals \\par "
    "that vary the cutoff frequency, and the output is the filtered signal.";

// Shared word for word by vlowpass4 and the multimode filter, each under its own title.
const std::initializer_list<const char *> fourPoleHelp = {
    "This module is a variable fourth-order lowpass filter (-24 dB per octave): it only",
    "lets out the components of its input below the cutoff frequency, the resonance",
    "setting the amplitude of the components around the cutoff frequency. The first",
    "input is the signal to filter, the second and third inputs are modulation signals",
    "that vary the cutoff frequency, and the output is the filtered signal."};

// Rows register in this order. Where the help title is null the display name heads the text, as
// with "VLowpass 2"; the others give a title of their own, as "Lowpass1" for "Lowpass 1".
// MODULATED_CUTOFF_STORY counts as one line for frameRtfHelp, but the two separators inside it
// make the finished help five lines long, just as if its parts had been listed singly. An empty
// message list, as in sbandpass2, adds no messages.
const CatalogueEntry filterEntries[] = {
    {"vlowpass2",
     "VLowpass 2",
     nullptr,
     {nullptr,
      nullptr,
      {"This module is a variable second-order lowpass filter (-12 dB per octave): it",
       "attenuates the components of its input above the cutoff frequency, the resonance",
       MODULATED_CUTOFF_STORY}},
     modulatedInputs,
     oneOutput,
     variableArguments,
     variableMessages,
     NO_FLAGS},
    {"vhighpass2",
     "VHighpass 2",
     nullptr,
     {nullptr,
      nullptr,
      {"This module is a variable second-order highpass filter (-12 dB per octave): it",
       "attenuates the components of its input below the cutoff frequency, the resonance",
       MODULATED_CUTOFF_STORY}},
     modulatedInputs,
     oneOutput,
     variableArguments,
     variableMessages,
     NO_FLAGS},
    {"vlowpass4",
     "VLowpass 4",
     nullptr,
     {nullptr, nullptr, fourPoleHelp},
     modulatedInputs,
     {"Output Filtered Signal"},
     variableArguments,
     {CUTOFF_MESSAGE,
      RESONANCE_MESSAGE,
      MOD_ONE,
      MOD_TWO,
      {5, "Inverter", "Inverts the modulation signal"}},
     NO_FLAGS},
    {"pm_multimode_filter",
     "PM Multimode Filter",
     nullptr,
     {nullptr, nullptr, fourPoleHelp},
     modulatedInputs,
     {"Output Filtered Signal"},
     {SAMPLING_RATE, BUFFER_SIZE},
     {{2, "Cutoff Frequency", "Set the cutoff frequency"},
      {3, "Resonance", "Set the resonance of the filter"}},
     NO_FLAGS},
    {"bandpass2",
     "Bandpass 2",
     nullptr,
     {nullptr,
      "Bandpass2",
      {"This module is a second-order bandpass filter (-6 dB per octave): it only lets",
       "out the components of its input around the center frequency. The resonance sets",
       "the amplitude of the components around the center frequency, and raising it",
       "narrows the bandwidth. The input is the signal to filter, the output the filtered",
       "signal."}},
     oneInput,
     oneOutput,
     {SAMPLING_RATE, BUFFER_SIZE, CENTER, RESONANCE},
     {{1, "Center Frequency", "Set the cutoff frequency"}, {2, "Resonance", "Set the bandwidth"}},
     NO_FLAGS},
    {"lowpass1",
     "Lowpass 1",
     nullptr,
     {nullptr,
      "Lowpass1",
      {"This module is a first-order lowpass filter (-6 dB per octave): it attenuates the",
       "components of its input above the cutoff frequency. The input is the signal to",
       "filter, the output the filtered signal. The cutoff frequency is set with the knob",
       "on the front panel."}},
     oneInput,
     oneOutput,
     {SAMPLING_RATE, BUFFER_SIZE, CUTOFF},
     {CUTOFF_MESSAGE},
     NO_FLAGS},
    {"lowpass2",
     "Lowpass 2",
     nullptr,
     {nullptr,
      "Lowpass2",
      {"This module is a second-order lowpass filter (-12 dB per octave): it attenuates",
       "the components of its input above the cutoff frequency, the resonance setting the",
       "amplitude of the components around the cutoff frequency. The input is the signal",
       "to filter, the output the filtered signal."}},
     oneInput,
     oneOutput,
     {SAMPLING_RATE, BUFFER_SIZE, CUTOFF, floatArgument("Resonance", 1.0, 0.01, 20.0, USER)},
     {CUTOFF_MESSAGE, {2, "Resonance", "Set the Q-factor"}},
     NO_FLAGS},
    {"sbandpass2",
     "SBandpass 2",
     nullptr,
     {nullptr,
      "Sbandpass2",
      {"This module is a static second-order bandpass filter: it only lets out the",
       "components of its input around the center frequency. The resonance sets the",
       "amplitude of the components around the center frequency, and raising it narrows",
       "the bandwidth. The input is the signal to filter, the output the filtered signal.",
       "This module has no control panel."}},
     oneInput,
     oneOutput,
     {SAMPLING_RATE, BUFFER_SIZE, CENTER, RESONANCE},
     {},
     NO_FLAGS},
    {"highpass1",
     "Highpass 1",
     nullptr,
     {nullptr,
      "Highpass1",
      {"This module is a first-order highpass filter (-6 dB per octave): it attenuates",
       "the components of its input below the cutoff frequency. The input is the signal",
       "to filter, the output the filtered signal. The cutoff frequency is set with the",
       "knob on the front panel."}},
     oneInput,
     oneOutput,
     {SAMPLING_RATE, BUFFER_SIZE, CUTOFF},
     {CUTOFF_MESSAGE},
     NO_FLAGS},
    {"vbandpass2",
     "VBandpass 2",
     nullptr,
     {nullptr,
      "VBandpass2",
      {"This module is a variable second-order bandpass filter (-6 dB per octave): it only",
       "lets out the components of its input around the center frequency, and raising",
       "the resonance narrows the bandwidth. The first input is the signal to filter, the",
       "second and third inputs are modulation signals that vary the center frequency,",
       "and the output is the filtered signal."}},
     {"Input Signal", "Center Frequency Modulation #1", "Center Frequency Modulation #2"},
     oneOutput,
     {SAMPLING_RATE, BUFFER_SIZE, CENTER, RESONANCE},
     {{1, "Center Frequency", "Set the center frequency"},
      {2, "Resonance", "Set the bandwidth"},
      {3, "Mod #1", "Set the gain for the first frequency modulation"},
      {4, "Mod #2", "Set the gain for the second frequency modulation"},
      INVERTER},
     NO_FLAGS},
    {"comb",
     "Comb",
     nullptr,
     {nullptr,
      "Comb Filter",
      {"The comb filter enhances the components of its input at harmonic intervals: its",
       "response has resonances at the multiples of a fundamental frequency, which",
       "colours the sound with a change of its apparent pitch. It has one output, the",
       "filtered signal, and three inputs: the signal to filter and two modulation",
       "signals that vary the tuning (the resonance frequency)."}},
     {"Input Signal", "Frequency Modulation Input #1", "Frequency Modulation Input #2"},
     oneOutput,
     {SAMPLING_RATE, BUFFER_SIZE},
     {{1, "Coarse", "Set coarse tuning of the base frequency"},
      {2, "Fine", "Set fine tuning of the base frequency"},
      {3, "Range", "Set the range of the base frequenc"},
      {5, "Mod #1", "Set the modulation amplitude #1"},
      {6, "Mod #2", "Set the modulation amplitude #2"},
      {7, "Feedback", "Change the feedback in the delay line"}},
     NO_FLAGS},
};
} // namespace

void fillFilters(CTypeRepository *repository, creator_lookup lookup)
{
    // The number of rows added is not used here, so a row whose type name is already registered is
    // passed over without notice and the rest still register.
    fillCatalogueEntries(repository->getCategory("Filters"), filterEntries, lookup);
}

void CTypeRepository::fillFiltersCategory(CTypeRepository *repository)
{
    fillFilters(repository, findLinkedCreator);
}
