// The "Resonators" category: wave-guide tubes and the spring reverb, the modal structures struck
// and bowed with their two mode banks, the fork and three stereo resonators.
#include "modular/CTypeRepository.h"
#include "modules/catalogue/category_fills.h"
#include "modules/catalogue/creator_links.h"

namespace
{
constexpr CatalogueMessage TUBE_DECAY = {1, "decay", "changes the damping coefficient in tubes"};
constexpr CatalogueArgument ENDING_TYPE = intArgument("Ending Type", 1, 0, 1, USER);
constexpr CatalogueArgument INVERT_LISTENING_POINTS =
    intArgument("Invert Listening Points", 0, 0, 1, SETTING);

// The modal structures share their arguments but for a few names and defaults.
constexpr CatalogueArgument FREQUENCY = floatArgument("Frequency (Hz)", 261.62, 1.0, 10000.0, USER);
constexpr CatalogueArgument DECAY = floatArgument("Decay", 10.0, 0.1, 1000.0, USER);
constexpr CatalogueArgument INHARMONICITY = floatArgument("Inharmonicity", 0.0, 0.0, 0.1, USER);
constexpr CatalogueArgument LENGTH_1 = floatArgument("Length (m)", 1.0, 0.01, 1000.0, USER);
constexpr CatalogueArgument LENGTH_1_2 = floatArgument("Length (m)", 1.2, 0.01, 1000.0, USER);
constexpr CatalogueArgument WIDTH = floatArgument("Width (m)", 1.0, 0.01, 1000.0, USER);
constexpr CatalogueArgument MODES_11 = intArgument("Number of Modes", 11, 1, 50, USER);
constexpr CatalogueArgument MODES_25 = intArgument("Number of Modes", 25, 1, 50, USER);
constexpr CatalogueArgument EXCITATION_0_2 =
    floatArgument("Excitation Point (m)", 0.2, 0.0, 1000.0, USER);
constexpr CatalogueArgument LISTENING_0_2 =
    floatArgument("Listening Point (m)", 0.2, 0.0, 1000.0, USER);
constexpr CatalogueArgument EXCITATION_X =
    floatArgument("Excitation Point-x (m)", 0.3, 0.0, 1000.0, USER);
constexpr CatalogueArgument EXCITATION_Y =
    floatArgument("Excitation Point-y (m)", 0.25, 0.0, 1000.0, USER);
constexpr CatalogueArgument LISTENING_X =
    floatArgument("Listening Point-x (m)", 0.3, 0.0, 1000.0, USER);
constexpr CatalogueArgument LISTENING_Y =
    floatArgument("Listening Point-y (m)", 0.25, 0.0, 1000.0, USER);

constexpr CatalogueMessage DECAY_TIME = {3, "Decay", "Set the decay time"};
constexpr CatalogueMessage FILTER_DAMPING = {3, "Decay", "Set the damping of the filters"};
constexpr CatalogueMessage DAMP_FREQ = {4, "Damp/Freq",
                                        "Set the augmentation of the damping versus frequency"};
constexpr CatalogueMessage AMP = {1, "Amp", "Set the amplitude"};
constexpr CatalogueMessage MOD = {6, "Mod", "Set the pitch modulation"};
constexpr CatalogueMessage FORCE = {7, "Force", "Set the bow force"};
constexpr CatalogueMessage VELOCITY = {8, "Velocity", "Set the bow velocity"};
constexpr CatalogueMessage NOISE = {9, "Noise", "Set the amount of noise"};

constexpr CatalogueMessage BANK_DECAY = {3, "decay", "set the damping of the filters"};
constexpr CatalogueMessage BANK_DAMP_FREQ = {
    4, "damp/freq", "set the augmentation of the damping versus frequency"};
constexpr CatalogueMessage BANK_AMP = {1, "amp", "set the amplitude"};
constexpr CatalogueMessage BANK_MOD = {6, "mod", "set the pitch modulation"};

const std::initializer_list<const char *> struckInputs = {
    "Input Damper Signal", "Input Force Signal", "Input Pitch Signal"};
const std::initializer_list<const char *> bowedInputs = {
    "Input Bow Velocity Signal", "Input Bow Force Signal", "Input Pitch Signal"};
const std::initializer_list<const char *> outputSignal = {"Output Signal"};
const std::initializer_list<const char *> stereoOutputs = {"Output Left Signal",
                                                           "Output Right Signal"};

const std::initializer_list<CatalogueArgument> stringArguments = {
    SAMPLING_RATE, BUFFER_SIZE, LENGTH_1,       FREQUENCY,    DECAY,
    INHARMONICITY, MODES_11,    EXCITATION_0_2, LISTENING_0_2};
const std::initializer_list<CatalogueArgument> bowedBarArguments = {
    SAMPLING_RATE, BUFFER_SIZE, LENGTH_1,       FREQUENCY,
    DECAY,         MODES_11,    EXCITATION_0_2, LISTENING_0_2};
const std::initializer_list<CatalogueArgument> surfaceArguments = {
    SAMPLING_RATE, BUFFER_SIZE,  LENGTH_1_2,   WIDTH,       FREQUENCY,  DECAY,
    MODES_25,      EXCITATION_X, EXCITATION_Y, LISTENING_X, LISTENING_Y};

const std::initializer_list<CatalogueMessage> struckMessages = {FILTER_DAMPING, DAMP_FREQ, AMP,
                                                                MOD};
const std::initializer_list<CatalogueMessage> bowedMessages = {
    FILTER_DAMPING, DAMP_FREQ, AMP, FORCE, VELOCITY, MOD, NOISE};

const std::initializer_list<const char *> stringHelp = {
    "This module simulates a string of a given length that is hit or plucked; its width",
    "and stiffness are computed to give the required fundamental frequency. The excitation",
    "and listening points are x-coordinates measured from the end of the string. The decay",
    "sets the absorption of the waves and can also be adjusted with the decay knob. The",
    "inharmonicity (0 to 1, 0 being a perfect string) detunes the partials upwards. The",
    "number of modes sets how many partials sound: more modes give a richer sound at a",
    "higher cost.",
    "The first input is a gate signal that lowers external dampers on the structure, the",
    "second is the force exerted at the impact point and the third a pitch modulation.",
    "The output is the sound measured at the listening point."};
const std::initializer_list<const char *> bowedStringHelp = {
    "This module simulates a string of a given length that is bowed; its width and",
    "stiffness are computed to give the required fundamental frequency. The excitation",
    "and listening points are x-coordinates measured from the end of the string. The decay",
    "sets the absorption of the waves and can also be adjusted with the decay knob. The",
    "inharmonicity (0 to 1, 0 being a perfect string) detunes the partials upwards. The",
    "number of modes sets how many partials sound: more modes give a richer sound at a",
    "higher cost.",
    "The first input is the bow velocity in the direction of the string's motion, the",
    "second is the force that the bow applies to the string and the third a pitch",
    "modulation. The output is the sound measured at the listening point."};

const CatalogueEntry resonatorEntries[] = {
    {"tube",
     "Tube",
     nullptr,
     {nullptr,
      nullptr,
      {"This module simulates the propagation of sound in a cylindrical tube of a given",
       "length and radius. The tube colours its input by letting out only the frequencies",
       "around its resonances; a very long tube gives an echo. The input is a source at one",
       "end of the tube and the output is what a microphone at the other end would measure.",
       "The length and the termination set the resonances: a closed termination puts the",
       "fundamental an octave below that of an open one and keeps only the odd harmonics,",
       "while an open end (value 1) gives even and odd harmonics."}},
     {"Input Signal"},
     outputSignal,
     {SAMPLING_RATE, BUFFER_SIZE, floatArgument("Radius (m)", 0.01, 0.0001, 1.0, USER),
      floatArgument("Length (m)", 1.0, 0.01, 1000.0, USER), ENDING_TYPE},
     {TUBE_DECAY},
     NO_FLAGS},
    {"tube4",
     "Tube4",
     nullptr,
     {nullptr,
      nullptr,
      {"This module simulates a resonator made of four tubes in series, each with its own",
       "length and radius. The discontinuities between the tubes scatter the acoustic",
       "energy into different standing-wave patterns, so the input is filtered in a way",
       "that depends on the relative lengths and radii. The input is a source at the free",
       "end of the first tube; the output is the signal at the far end of the fourth tube,",
       "whose termination is closed (0) or open (1)."}},
     {"Input Signal"},
     outputSignal,
     {SAMPLING_RATE, BUFFER_SIZE, floatArgument("Radius Tube 1 (m)", 0.01, 0.001, 1.0, USER),
      floatArgument("Length Tube 1 (m)", 0.5, 0.1, 1000.0, USER),
      floatArgument("Radius Tube 2 (m)", 0.01, 0.001, 1.0, USER),
      floatArgument("Length Tube 2 (m)", 0.5, 0.01, 1000.0, USER),
      floatArgument("Radius Tube 3 (m)", 0.01, 0.001, 1.0, USER),
      floatArgument("Length Tube 3 (m)", 0.5, 0.01, 1000.0, USER),
      floatArgument("Radius Tube 4 (m)", 0.01, 0.001, 1.0, USER),
      floatArgument("Length Tube 4 (m)", 0.5, 0.01, 1000.0, USER), ENDING_TYPE},
     {TUBE_DECAY},
     NO_FLAGS},
    {"spring_reverb",
     "Spring Reverb",
     nullptr,
     {nullptr, nullptr, {"This module simulates the propagation of torsional waves in a tube."}},
     {"Input Signal"},
     outputSignal,
     {SAMPLING_RATE, BUFFER_SIZE},
     {TUBE_DECAY},
     NO_FLAGS},
    {"multi_mode",
     "",
     "",
     {"", nullptr, {}},
     {},
     {},
     {},
     {BANK_DECAY, BANK_DAMP_FREQ, BANK_AMP, BANK_MOD},
     MARK_HIDDEN},
    {"fork",
     "Fork",
     nullptr,
     {"{{\\b Fork}  \\par Pellow Drask only...\\par} ", nullptr, {}},
     {"input damper signal", "input force signal", "input pitch signal", "input fine pitch signal",
      "input noise pitch signal"},
     {"output signal"},
     {SAMPLING_RATE, BUFFER_SIZE},
     {},
     MARK_HIDDEN},
    {"string",
     "String",
     nullptr,
     {nullptr, nullptr, stringHelp},
     struckInputs,
     outputSignal,
     stringArguments,
     {DECAY_TIME, DAMP_FREQ, AMP, MOD},
     NO_FLAGS},
    {"beam",
     "Beam",
     nullptr,
     {nullptr,
      nullptr,
      {"This module simulates a beam of a given length that is hit; its width and",
       "stiffness are computed to give the required fundamental frequency. The excitation",
       "and listening points are x-coordinates measured from the end of the beam. The decay",
       "sets the absorption of the waves and can also be adjusted with the decay knob. The",
       "number of modes sets how many partials sound: more modes give a richer sound at a",
       "higher cost.",
       "The first input is a gate signal that lowers external dampers on the structure, the",
       "second is the force exerted at the impact point and the third a pitch modulation.",
       "The output is the sound measured at the listening point."}},
     struckInputs,
     outputSignal,
     {SAMPLING_RATE, BUFFER_SIZE, LENGTH_1_2, FREQUENCY, DECAY,
      intArgument("Number Of Modes", 25, 1, 50, USER),
      floatArgument("Excitation Point-x (m)", 0.3, 0.0, 1000.0, USER),
      floatArgument("Listening Point-x (m)", 0.3, 0.0, 1000.0, USER)},
     {DECAY_TIME, DAMP_FREQ, AMP, MOD},
     NO_FLAGS},
    {"marimba",
     "Marimba",
     nullptr,
     {nullptr,
      nullptr,
      {"This module simulates a marimba bar of a given length that is hit; its width and",
       "stiffness are computed to give the required fundamental frequency. The excitation",
       "and listening points are x-coordinates measured from the end of the bar. The decay",
       "sets the absorption of the waves and can also be adjusted with the decay knob. The",
       "number of modes sets how many partials sound: more modes give a richer sound at a",
       "higher cost.",
       "The first input is a gate signal that lowers external dampers on the structure, the",
       "second is the force exerted at the impact point and the third a pitch modulation.",
       "The output is the sound measured at the listening point."}},
     struckInputs,
     outputSignal,
     {SAMPLING_RATE, BUFFER_SIZE, LENGTH_1, FREQUENCY, DECAY, MODES_11,
      floatArgument("Excitation Point (m)", 0.3, 0.0, 1000.0, USER),
      floatArgument("Listening Point (m)", 0.3, 0.0, 1000.0, USER)},
     struckMessages,
     NO_FLAGS},
    {"membrane",
     "Membrane",
     nullptr,
     {nullptr,
      nullptr,
      {"This module simulates a square membrane of a given length and width that is hit;",
       "its thickness and stiffness are computed to give the required fundamental",
       "frequency. The x and y coordinates of the excitation and listening points are",
       "measured from the lower left corner. The decay sets the absorption of the waves and",
       "can also be adjusted with the decay knob. The number of modes sets how many",
       "partials sound: more modes give a richer sound at a higher cost.",
       "The first input is a gate signal that lowers external dampers on the structure, the",
       "second is the force exerted at the impact point and the third a pitch modulation.",
       "The output is the sound measured at the listening point."}},
     struckInputs,
     outputSignal,
     surfaceArguments,
     struckMessages,
     NO_FLAGS},
    {"plate",
     "Plate",
     nullptr,
     {nullptr,
      nullptr,
      {"This module simulates a square plate of a given length and width that is hit; its",
       "thickness and stiffness are computed to give the required fundamental frequency.",
       "The x and y coordinates of the excitation and listening points are measured from",
       "the lower left corner. The decay sets the absorption of the waves and can also be",
       "adjusted with the decay knob. The number of modes sets how many partials sound:",
       "more modes give a richer sound at a higher cost.",
       "The first input is a gate signal that lowers external dampers on the structure, the",
       "second is the force exerted at the impact point and the third a pitch modulation.",
       "The output is the sound measured at the listening point."}},
     struckInputs,
     outputSignal,
     surfaceArguments,
     {FILTER_DAMPING,
      {4, "Damp/Freq", "set the augmentation of the damping versus frequency"},
      AMP,
      MOD},
     NO_FLAGS},
    {"bowed_multi_mode",
     "Bowed Multi Mode",
     nullptr,
     {"{{\\b Bowed Multi mode}  \\par ### WE NEED A MEANINGFUL MESSAGE HERE ###. \\par} ",
      nullptr,
      {}},
     {},
     {},
     {},
     {BANK_DECAY,
      BANK_DAMP_FREQ,
      BANK_AMP,
      {7, "force", "set the bow force"},
      {8, "velocity", "set the bow velocity"},
      BANK_MOD,
      {9, "noise", "set the amount of noise"}},
     MARK_HIDDEN},
    {"bowed_string",
     "Bowed String",
     nullptr,
     {nullptr, nullptr, bowedStringHelp},
     bowedInputs,
     outputSignal,
     stringArguments,
     bowedMessages,
     NO_FLAGS},
    {"bowed_beam",
     "Bowed Beam",
     nullptr,
     {nullptr,
      nullptr,
      {"This module simulates a beam of a given length that is bowed; its width and",
       "stiffness are computed to give the required fundamental frequency. The excitation",
       "and listening points are x-coordinates measured from the end of the beam. The decay",
       "sets the absorption of the waves and can also be adjusted with the decay knob. The",
       "number of modes sets how many partials sound: more modes give a richer sound at a",
       "higher cost.",
       "The first input is the bow velocity in the direction of the beam's motion, the",
       "second is the force that the bow applies to the beam and the third a pitch",
       "modulation. The output is the sound measured at the listening point."}},
     bowedInputs,
     outputSignal,
     bowedBarArguments,
     bowedMessages,
     NO_FLAGS},
    {"bowed_marimba",
     "Bowed Marimba",
     nullptr,
     {nullptr,
      nullptr,
      {"This module simulates a marimba bar of a given length that is bowed; its width and",
       "stiffness are computed to give the required fundamental frequency. The excitation",
       "and listening points are x-coordinates measured from the end of the bar. The decay",
       "sets the absorption of the waves and can also be adjusted with the decay knob. The",
       "number of modes sets how many partials sound: more modes give a richer sound at a",
       "higher cost.",
       "The first input is the bow velocity in the direction of the bar's motion, the",
       "second is the force that the bow applies to the bar and the third a pitch",
       "modulation. The output is the sound measured at the listening point."}},
     bowedInputs,
     outputSignal,
     bowedBarArguments,
     bowedMessages,
     NO_FLAGS},
    {"bowed_membrane",
     "Bowed Membrane",
     nullptr,
     {nullptr,
      nullptr,
      {"This module simulates a square membrane of a given length and width that is bowed;",
       "its thickness and stiffness are computed to give the required fundamental",
       "frequency. The x and y coordinates of the excitation and listening points are",
       "measured from the lower left corner. The decay sets the absorption of the waves and",
       "can also be adjusted with the decay knob. The number of modes sets how many",
       "partials sound: more modes give a richer sound at a higher cost.",
       "The first input is the bow velocity in the direction of the membrane's motion, the",
       "second is the force that the bow applies to the membrane and the third a pitch",
       "modulation. The output is the sound measured at the listening point."}},
     bowedInputs,
     outputSignal,
     surfaceArguments,
     bowedMessages,
     NO_FLAGS},
    {"bowed_plate",
     "Bowed Plate",
     nullptr,
     {nullptr,
      nullptr,
      {"This module simulates a square plate of a given length and width that is bowed; its",
       "thickness and stiffness are computed to give the required fundamental frequency.",
       "The x and y coordinates of the excitation and listening points are measured from",
       "the lower left corner. The decay sets the absorption of the waves and can also be",
       "adjusted with the decay knob. The number of modes sets how many partials sound:",
       "more modes give a richer sound at a higher cost.",
       "The first input is the bow velocity in the direction of the plate's motion, the",
       "second is the force that the bow applies to the plate and the third a pitch",
       "modulation. The output is the sound measured at the listening point."}},
     bowedInputs,
     outputSignal,
     surfaceArguments,
     bowedMessages,
     NO_FLAGS},
    {"vd_resonator",
     "Vd Resonator",
     nullptr,
     {"{{\\b Vd Resonator} \\par C'est le resonateur pour nos amis de Vendrix\\par} ", nullptr, {}},
     {"Input Damper Signal", "Input Force Signal", "Input Pitch Modulation Signal",
      "Input Exci_x Modulation Signal", "Input Exci_y Modulation Signal", "Input Gate Signal"},
     stereoOutputs,
     {SAMPLING_RATE, BUFFER_SIZE, INVERT_LISTENING_POINTS},
     {},
     NO_FLAGS},
    {"vd_reso_col",
     "Vd Reso Col",
     nullptr,
     {"{{\\b Vd Reso Col} \\par C'est le resonateur pour harvan\\par} ", nullptr, {}},
     {"Input Damper Signal", "Input Force Signal", "Input Pitch Modulation Signal",
      "Input Exci_x Modulation Signal", "Input Inharmonicity Modulation Signal",
      "Input Gate Signal", "Input Radius Modulation Signal", "Input Opening Modulation Signal",
      "Input Decay Modulation Signal", "Input Damp_Freq Modulation Signal"},
     stereoOutputs,
     {SAMPLING_RATE, BUFFER_SIZE, INVERT_LISTENING_POINTS},
     {},
     NO_FLAGS},
    {"qel_resonator",
     "Qel Resonator",
     nullptr,
     {"{{\\b Qel Resonator} \\par C'est le resonateur pour le QEL MALLET\\par} ", nullptr, {}},
     {"Input Damper Signal", "Input Force Signal", "Input Pitch A Signal",
      "Input Pitch A Modulation Signal", "Input Velocity A Signal", "Input Pitch B Signal",
      "Input Pitch B Modulation Signal", "Input Velocity B Signal", "Input Decay Modulation Signal",
      "Input Damp_Freq Modulation Signal"},
     stereoOutputs,
     {SAMPLING_RATE, BUFFER_SIZE},
     {},
     NO_FLAGS},
};
} // namespace

void fillResonators(CTypeRepository *repository, creator_lookup lookup)
{
    fillCatalogueEntries(repository->getCategory("Resonators"), resonatorEntries, lookup);
}

void CTypeRepository::fillResonatorsCategory(CTypeRepository *repository)
{
    fillResonators(repository, findLinkedCreator);
}
