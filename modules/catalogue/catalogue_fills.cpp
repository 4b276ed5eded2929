// The category fills until the catalogue's own units replace them: each creates its category, so
// the repository stands in its final order. Creators come from the link table by type name.
#include "modular/CTypeRepository.h"
#include "modules/catalogue/creator_links.h"

void CTypeRepository::fillDefaultCategory(CTypeRepository *repository)
{
    repository->getCategory("Default");
}

void CTypeRepository::fillGeneratorsCategory(CTypeRepository *repository)
{
    repository->getCategory("Generators");
}

void CTypeRepository::fillResonatorsCategory(CTypeRepository *repository)
{
    repository->getCategory("Resonators");
}

void CTypeRepository::fillFiltersCategory(CTypeRepository *repository)
{
    repository->getCategory("Filters");
}

void CTypeRepository::fillEnvelopesCategory(CTypeRepository *repository)
{
    repository->getCategory("Envelopes");
}

void CTypeRepository::fillEffectsCategory(CTypeRepository *repository)
{
    repository->getCategory("Effects");
}

// The host audio and transport entries only, with their names, ports and creators.
void CTypeRepository::fillInOutCategory(CTypeRepository *repository)
{
    CCategory *inOut = repository->getCategory("In/Out");
    CCategory *inputs = inOut->getSubCategory("Inputs");
    if (CModuleType *type = inputs->addModuleType("audio_in"))
    {
        type->setNames("Audio In", "audio_in", "");
        type->addOutputName("Output Signal");
        type->markAudioInput();
        type->setCreator(findLinkedCreator(type->name()));
    }
    if (CModuleType *type = inputs->addModuleType("stereo_audio_in"))
    {
        type->setNames("Stereo Audio In", "stereo_audio_in", "");
        type->addOutputName("Output Left Signal");
        type->addOutputName("Output Right Signal");
        type->markAudioInput();
        type->setCreator(findLinkedCreator(type->name()));
    }
    CCategory *outputs = inOut->getSubCategory("Outputs");
    if (CModuleType *type = outputs->addModuleType("audio_out"))
    {
        type->setNames("Audio Out", "audio_out", "");
        type->addInputName("Input Signal");
        type->addMessage(1, "On", "Switch the audio_out");
        type->markAudioOutput();
        type->setCreator(findLinkedCreator(type->name()));
    }
    if (CModuleType *type = outputs->addModuleType("stereo_audio_out"))
    {
        type->setNames("Stereo Audio Out", "stereo_audio_out", "");
        type->addInputName("Input Left Signal");
        type->addInputName("Input Right Signal");
        type->addMessage(1, "On", "Switch the stereo_audio_out");
        type->markAudioOutput();
        type->setCreator(findLinkedCreator(type->name()));
    }
    CCategory *sync = inOut->getSubCategory("Sync");
    if (CModuleType *type = sync->addModuleType("master_sync_input"))
    {
        type->setNames("Master Sync Input", "master_sync_input", "");
        type->addOutputName("Sync Signal");
        type->addOutputName("Start / Stop Signal");
        type->addOutputName("Reset Signal");
        type->setCreator(findLinkedCreator(type->name()));
    }
    if (CModuleType *type = sync->addModuleType("master_recorder_trig"))
    {
        type->setNames("Master Recorder Trig", "master_recorder_trig", "");
        type->addInputName("Start / Stop Signal");
        type->setCreator(findLinkedCreator(type->name()));
    }
}

void CTypeRepository::fillLogicCategory(CTypeRepository *repository)
{
    repository->getCategory("Logic");
}

void CTypeRepository::fillSequencersCategory(CTypeRepository *repository)
{
    repository->getCategory("Sequencers");
}

void CTypeRepository::fillMixersCategory(CTypeRepository *repository)
{
    repository->getCategory("Mixers");
}

void CTypeRepository::fillRoutingCategory(CTypeRepository *repository)
{
    repository->getCategory("Routing");
}

// The polyphonic velocity keyboard only, with its names, outputs and creator.
void CTypeRepository::fillMidiCategory(CTypeRepository *repository)
{
    CCategory *midi = repository->getCategory("MIDI");
    if (CModuleType *type = midi->addModuleType("polyvkey"))
    {
        type->setNames("Polyvkey", "polyvkey", "");
        type->addMessage(2, "Stretch", "Pitch per semitone");
        type->addMessage(3, "Error", "Random pitch error per note");
        type->addMessage(4, "Velocity Curve", "Exponent of the velocity output");
        type->setCreator(findLinkedCreator(type->name()));
    }
}
