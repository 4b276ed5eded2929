#include "plugin/graph/lua_synth_custom_types.h"

#include "modular/EffectController.h"
#include "modular/MidiPolyphonyManagerModule.h"
#include "modular/MonoTimeSaver.h"
#include "modules/adapters/standard_module_row.h"
#include "modules/chords/Frelk2ChordDetectorModule.h"
#include "modules/chords/Frelk2KeyswitchModule.h"
#include "modules/chords/Frelk2LowCut.h"
#include "modules/chords/Frelk2StringMixer.h"
#include "modules/chords/FrelkAutoChordModule.h"
#include "modules/chords/FrelkFrelkmerModule.h"
#include "modules/chords/FrelkModeKeyswitchModule.h"
#include "modules/chords/FrelkPMToneModulationAmount.h"
#include "modules/chords/FrelkSlowRms.h"
#include "modules/chords/FrelkSortKeyswitchModule.h"
#include "modules/chords/FrelkStereoSideChainMixer.h"
#include "modules/chords/FrelkStringMixer.h"
#include "modules/control/DirectMidiToCvBasicModule.h"
#include "modules/control/DirectParamProxy.h"
#include "modules/control/HarvaneMidiModulationSource.h"
#include "modules/control/Kestrovin2VelocityAdapter.h"
#include "modules/control/MidiAllNotesOff.h"
#include "modules/control/MidiAllSoundOff.h"
#include "modules/control/MidiChannelSelector.h"
#include "modules/control/MidiDamperPedal.h"
#include "modules/control/MidiFilePlayer2Module.h"
#include "modules/control/MidiMerger4Module.h"
#include "modules/control/MidiPreparedInput.h"
#include "modules/control/MidiRawInputModule.h"
#include "modules/control/MidiRawToCleanModule.h"
#include "modules/control/MidiSplitModule.h"
#include "modules/control/MidiToCvBasicModule.h"
#include "modules/control/MirdelModulationHub.h"
#include "modules/control/MultiMidiFilePlayerModule.h"
#include "modules/control/OneSamplePitchWheelSource.h"
#include "modules/control/TindelVoskPitchWheelHandler.h"
#include "modules/effects/ChannelEq.h"
#include "modules/effects/DistWaveshaperWithToneModule.h"
#include "modules/effects/DoubleStereoMixer.h"
#include "modules/effects/FrelkEq.h"
#include "modules/effects/HarvaneStereoVolumeModule.h"
#include "modules/effects/ImpulseDelay.h"
#include "modules/effects/LevelModule.h"
#include "modules/effects/MalletPostPolyphonyMixer.h"
#include "modules/effects/MiniVuMeter.h"
#include "modules/effects/MirdelGain.h"
#include "modules/effects/MirdelStereoCrossfade.h"
#include "modules/effects/MixerWithGain2.h"
#include "modules/effects/MixerWithGain3.h"
#include "modules/effects/MixerWithGain4.h"
#include "modules/effects/MultiEffectController.h"
#include "modules/effects/MultichannelAudioIn.h"
#include "modules/effects/PlainGain.h"
#include "modules/effects/ScalerModule.h"
#include "modules/effects/SmoothStereoSelector.h"
#include "modules/effects/StereoGain.h"
#include "modules/effects/StereoGainVolumeCC7.h"
#include "modules/effects/StereoMixWithGain.h"
#include "modules/effects/StereoMixerWithGain2.h"
#include "modules/effects/StereoMultiSelector.h"
#include "modules/effects/StereoVolumeWithSideChain.h"
#include "modules/guitar/GuitarAmplifierKp5Module.h"
#include "modules/guitar/GuitarCabinet2Module.h"
#include "modules/guitar/GuitarSpringReverbModule.h"
#include "modules/resonator/HarvaneStereoAmp.h"
#include "modules/resonator/MalletNoiseSource.h"
#include "modules/resonator/MirdelFilter.h"
#include "modules/resonator/Res2InputModModule.h"
#include "modules/resonator/ResMixerModule.h"
#include "modules/voice/DirectDelayFadeEnvelope.h"
#include "modules/voice/DirectModulationMatrixModule.h"
#include "modules/voice/DirectSyncLFO.h"
#include "modules/voice/HarvaneCustomLfoModule.h"
#include "modules/voice/HarvaneNoiseSource.h"
#include "modules/voice/HarvanePitchModule.h"
#include "modules/voice/KP5MultimodeFilter.h"
#include "modules/voice/MalletPitchModulator.h"
#include "modules/voice/OxlinParvekCadet2FilterEnv.h"
#include "modules/voice/ParamModulationMatrix.h"
#include "modules/voice/PmVadsr2Module.h"
#include "modules/voice/QM3MultimodeFilter.h"
#include "modules/voice/RM6ParamModulationMatrix.h"
#include "modules/voice/RepeatingGateSignal.h"
#include "modules/voice/VoltageVibrato.h"
#include "plugin/engines/Object.h"
#include "plugin/sample_files/NKSRecorder.h"

#include <string.h>

// One row per class, added with the class: standard_module_row<ClassName>(). Order matters only
// where two classes share a type name: the first row wins.
static const t_standard_module_row lua_synth_custom_rows[] = {
    standard_module_row<MidiPolyphonyManagerModule>(),
    standard_module_row<MonoTimeSaver>(),
    standard_module_row<EffectController>(),
    standard_module_row<NKSRecorder>(),
    standard_module_row<Object>(),
    standard_module_row<PmVadsr2Module>(),
    standard_module_row<MultiEffectController>(),
    standard_module_row<DoubleStereoMixer>(),
    standard_module_row<HarvaneStereoVolumeModule>(),
    standard_module_row<LevelModule>(),
    standard_module_row<MalletPostPolyphonyMixer>(),
    standard_module_row<MiniVuMeter>(),
    standard_module_row<MirdelGain>(),
    standard_module_row<MixerWithGain2>(),
    standard_module_row<MixerWithGain3>(),
    standard_module_row<MixerWithGain4>(),
    standard_module_row<ScalerModule>(),
    standard_module_row<StereoGain>(),
    standard_module_row<StereoGainVolumeCC7>(),
    standard_module_row<StereoMixerWithGain2>(),
    standard_module_row<StereoVolumeWithSideChain>(),
    standard_module_row<ImpulseDelay>(),
    standard_module_row<MirdelStereoCrossfade>(),
    standard_module_row<MultichannelAudioIn>(),
    standard_module_row<PlainGain>(),
    standard_module_row<SmoothStereoSelector>(),
    standard_module_row<StereoMixWithGain>(),
    standard_module_row<StereoMultiSelector>(),
    standard_module_row<DirectModulationMatrixModule>(),
    standard_module_row<ParamModulationMatrix>(),
    standard_module_row<RM6ParamModulationMatrix>(),
    standard_module_row<DistWaveshaperWithToneModule>(),
    standard_module_row<KP5MultimodeFilter>(),
    standard_module_row<QM3MultimodeFilter>(),
    standard_module_row<DirectMidiToCvBasicModule>(),
    standard_module_row<MidiToCvBasicModule>(),
    standard_module_row<MidiRawInputModule>(),
    standard_module_row<MidiPreparedInput>(),
    standard_module_row<MidiMerger4Module>(),
    standard_module_row<MidiChannelSelector>(),
    standard_module_row<MidiRawToCleanModule>(),
    standard_module_row<MidiSplitModule>(),
    standard_module_row<MidiAllNotesOff>(),
    standard_module_row<MidiAllSoundOff>(),
    standard_module_row<MidiDamperPedal>(),
    standard_module_row<MirdelModulationHub>(),
    standard_module_row<DirectParamProxy>(),
    standard_module_row<DirectSyncLFO>(),
    standard_module_row<VoltageVibrato>(),
    standard_module_row<HarvaneCustomLfoModule>(),
    standard_module_row<DirectDelayFadeEnvelope>(),
    standard_module_row<RepeatingGateSignal>(),
    standard_module_row<OxlinParvekCadet2FilterEnv>(),
    standard_module_row<HarvaneNoiseSource>(),
    standard_module_row<HarvanePitchModule>(),
    standard_module_row<MalletPitchModulator>(),
    standard_module_row<OneSamplePitchWheelSource>(),
    standard_module_row<Kestrovin2VelocityAdapter>(),
    standard_module_row<HarvaneMidiModulationSource>(),
    standard_module_row<TindelVoskPitchWheelHandler>(),
    standard_module_row<MidiFilePlayer2Module>(),
    standard_module_row<MultiMidiFilePlayerModule>(),
    standard_module_row<FrelkEq>(),
    standard_module_row<ChannelEq>(),
    standard_module_row<GuitarAmplifierKp5Module>(),
    standard_module_row<FrelkFrelkmerModuleHT4>(),
    standard_module_row<FrelkFrelkmerModuleHT4Zanu>(),
    standard_module_row<FrelkFrelkmerModuleHT4Quendral>(),
    standard_module_row<GuitarCabinet2Module>(),
    standard_module_row<GuitarSpringReverbModule>(),
    standard_module_row<MirdelFilter>(),
    standard_module_row<Frelk2LowCut>(),
    standard_module_row<FrelkSlowRms>(),
    standard_module_row<ResMixerModule>(),
    standard_module_row<FrelkStringMixer>(),
    standard_module_row<MalletNoiseSource>(),
    standard_module_row<Frelk2StringMixer>(),
    standard_module_row<HarvaneStereoAmp>(),
    standard_module_row<Res2InputModModule>(),
    standard_module_row<FrelkStereoSideChainMixer>(),
    standard_module_row<FrelkPMToneModulationAmount>(),
    standard_module_row<Frelk2KeyswitchModule>(),
    standard_module_row<FrelkSortKeyswitchModule>(),
    standard_module_row<FrelkModeKeyswitchModule>(),
    standard_module_row<FrelkAutoChordModule>(),
    standard_module_row<FrelkAutoChordImmediateRefreshModule>(),
    standard_module_row<Frelk2ChordDetectorModule>(),
    standard_module_row<Frelk2FrelkmerModule>(),
    {nullptr, nullptr, 0, 0},
};

void register_lua_synth_custom_types(CTypeRepository *repository)
{
    register_standard_module_rows(repository, lua_synth_custom_rows);
}

module_creator find_lua_synth_custom_creator(const char *typeName)
{
    if (typeName == nullptr)
        return nullptr;
    for (const t_standard_module_row *row = lua_synth_custom_rows; row->type_name != nullptr; ++row)
        if (strcmp(row->type_name, typeName) == 0)
            return row->creator;
    return nullptr;
}
