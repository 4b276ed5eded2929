// The "Sequencers" category: one family of 16-step sequencers with the same sync inputs, sync
// outputs and messages, told apart by their own outputs and help.
#include "modular/CTypeRepository.h"
#include "modules/catalogue/category_fills.h"
#include "modules/catalogue/creator_links.h"

namespace
{
// The order matches the first three outputs of each sequencer, which is what lets the help text
// promise that outputs one to three can be wired straight to inputs one to three of another
// sequencer. Reordering one side means reordering the other, and SYNC_STORY too, since it explains
// the inputs by position. The sequencer_cv row carries a list of its own, so a change to these
// labels does not reach it.
const std::initializer_list<const char *> syncInputs = {"Sync Signal", "Start / Stop Signal",
                                                        "Reset Signal"};

// The sync outputs first, then the entry's own.
const std::initializer_list<const char *> dualGateOutputs = {"Sync Signal", "Start / Stop Signal",
                                                             "Reset Signal", "First Gate Signal",
                                                             "Second Gate Signal"};
// Used by sequencer_sg and sequencer_sg_s. Their help counts four outputs and calls the last one
// the gate, so a new output has to be matched by new wording there.
const std::initializer_list<const char *> gateOutputs = {"Sync Signal", "Start / Stop Signal",
                                                         "Reset Signal", "Gate Signal"};
// Used by both control voltage rows. It differs from gateOutputs in the fourth name only, the
// voltage that their help describes as usable for an envelope or an LFO.
const std::initializer_list<const char *> voltageOutputs = {"Sync Signal", "Start / Stop Signal",
                                                            "Reset Signal", "CV Signal"};

// All seven rows share this list, so an edit here changes every sequencer at once. The number is
// stored with each message and is independent of its place in the list: 10 stands third and 1
// stands fifth. The numbers have gaps and each occurs once, so a new message needs a number not
// yet taken, not the next position.
const std::initializer_list<CatalogueMessage> sequencerMessages = {
    {4, "Tempo (coarse)", "Set tempo"},
    {5, "Tempo (fine)", "Fine tune tempo"},
    {10, "Clock source", "Set the clock source (internal/external)"},
    {6, "Swing", "Set the amount of swing"},
    {1, "Play/Pause", "Start and stop the sequence"},
    {2, "Stop", "Stop and reset the sequence"},
    {14, "Once", "Play the sequence once instead of looping"}};

// The story of the three inputs and the three sync outputs that every help text tells, its
// lines already joined.
constexpr const char *SYNC_STORY =
    "The first input is a clock signal, which can come from a {\\b Sync Lfo} or from \\par "
    "another sequencer. The second input starts the sequence when it goes from 0 volt \\par "
    "to 1 volt and stops it when it goes from 1 volt to 0 volt; it can come from the \\par "
    "second output of another sequencer or the gate output of a keyboard. The third \\par "
    "input makes the sequencer start from the beginning when it goes from 0 volt to 1 \\par "
    "volt; it can come from the gate output of a keyboard, the reset output of a \\par "
    "{\\b Sync Lfo} or the third output of another sequencer. The first three outputs \\par "
    "can be connected to the first three inputs of another sequencer so that the two \\par "
    "run in sync.";

// Each row ends its help lines with SYNC_STORY, which goes in as one element because it already
// holds its own \par breaks. The output counts in the help are written by hand and have to agree
// with the lists: three sync outputs plus two gates make five for the dual gate rows, and three
// plus four make seven for sequencer. Each type name must match a row of creator_links exactly.
// The strcmp order required there does not hold here, where sequencer_dg_s comes before
// sequencer_dg.
const CatalogueEntry sequencerEntries[] = {
    {"sequencer_dg_s",
     "Dual Gate with Songs",
     "Dual Gate Sequencer with Songs",
     {nullptr,
      "Dual Gate Sequencer with Song Mode",
      {"This module is a 16-step dual gate sequencer: it plays sequences or patterns of 16",
       "steps in a loop and can output two gate signals on each step. Its song mode plays",
       "sequences of different patterns to build complex rhythmic structures. It has",
       "three inputs and five outputs, the last two being the two gate signals that can",
       "trigger other modules.", SYNC_STORY}},
     syncInputs,
     dualGateOutputs,
     {SAMPLING_RATE, BUFFER_SIZE},
     sequencerMessages,
     NO_FLAGS},
    {"sequencer_dg",
     "Dual Gate",
     "DG Sequencer",
     {nullptr,
      "Dual Gate Sequencer",
      {"This module is a 16-step dual gate sequencer: it plays sequences or patterns of 16",
       "steps in a loop and can output two gate signals on each step. It has three inputs",
       "and five outputs, the last two being the two gate signals that can trigger other",
       "modules.", SYNC_STORY}},
     syncInputs,
     dualGateOutputs,
     {SAMPLING_RATE, BUFFER_SIZE},
     sequencerMessages,
     NO_FLAGS},
    {"sequencer_sg_s",
     "Single Gate with Songs",
     "Single Gate Sequencer with Songs",
     {nullptr,
      "Single Gate Sequencer with Song Mode",
      {"This module is a 16-step gate sequencer: it plays patterns of 16 steps in a loop",
       "and can output one gate signal on each step. Its song mode plays sequences of",
       "different patterns to build complex rhythmic structures. It has three inputs and",
       "four outputs, the last one being a gate signal that can trigger other modules.",
       SYNC_STORY}},
     syncInputs,
     gateOutputs,
     {SAMPLING_RATE, BUFFER_SIZE},
     sequencerMessages,
     NO_FLAGS},
    {"sequencer_sg",
     "Single Gate Sequencer",
     nullptr,
     {nullptr,
      "Single Gate Sequencer",
      {"This module is a 16-step gate sequencer: it plays patterns of 16 steps in a loop",
       "and can output one gate signal on each step. It has three inputs and four",
       "outputs, the last one being a gate signal that can trigger other modules.", SYNC_STORY}},
     syncInputs,
     gateOutputs,
     {SAMPLING_RATE, BUFFER_SIZE},
     sequencerMessages,
     NO_FLAGS},
    {"sequencer_cv_s",
     "Control Voltage with Songs",
     "Control Voltage Sequencer with Songs",
     {nullptr,
      "Control Voltage Sequencer with Song Mode",
      {"This module is a 16-step CV sequencer: it plays patterns of 16 steps in a loop and",
       "can output a different voltage on each step. Its song mode builds complex voltage",
       "changes. It has three inputs and four outputs, the last one being a voltage that",
       "can serve as an envelope or an LFO.", SYNC_STORY}},
     syncInputs,
     voltageOutputs,
     {SAMPLING_RATE, BUFFER_SIZE},
     sequencerMessages,
     NO_FLAGS},
    {"sequencer_cv",
     "Control Voltage",
     "Control Voltage Sequencer",
     {nullptr,
      "Control Voltage Sequencer",
      {"This module is a 16-step CV sequencer: it plays patterns of 16 steps in a loop and",
       "can output a different voltage on each step. It has three inputs and four",
       "outputs, the last one being a voltage that can serve as an envelope or an LFO.",
       SYNC_STORY}},
     {"Sync Signal", "Start / Stop signal", "Reset Signal"},
     voltageOutputs,
     {SAMPLING_RATE, BUFFER_SIZE},
     sequencerMessages,
     NO_FLAGS},
    {"sequencer",
     "Multi Sequencer",
     nullptr,
     {nullptr,
      "Multi Sequencer",
      {"This module is a 16-step sequencer: it plays patterns of 16 notes in a loop, and",
       "its song mode builds complete melodies. It has three inputs and seven outputs:",
       "after the three sync outputs, the next three simulate the outputs of a",
       "{\\b Vkeyboard} module, and the last one is a gate that can trigger a",
       "{\\b Portamento} module for a sliding effect between two notes.", SYNC_STORY}},
     syncInputs,
     {"Sync Signal", "Start / Stop Signal", "Reset Signal", "Gate Signal", "Pitch Signal",
      "Velocity Signal", "Slide Signal"},
     {SAMPLING_RATE, BUFFER_SIZE},
     sequencerMessages,
     NO_FLAGS},
};
} // namespace

// Leaves the choice of creators to the caller: the table holds only type names and descriptions,
// and the lookup supplies the function that goes with a name.
void fillSequencers(CTypeRepository *repository, creator_lookup lookup)
{
    // The category is fetched by its name, so this string has to stay the same as the name under
    // which the repository knows it.
    fillCatalogueEntries(repository->getCategory("Sequencers"), sequencerEntries, lookup);
}

// Called by registerAll with itself as the argument, between the logic and the mixer categories.
// It works on the repository it is given and keeps no state of its own.
void CTypeRepository::fillSequencersCategory(CTypeRepository *repository)
{
    // All seven names in the table have a row in creator_links, each with its own creator, so none
    // of these lookups gives null.
    fillSequencers(repository, findLinkedCreator);
}
