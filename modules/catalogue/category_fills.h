// The catalogue's category fills with the creator lookup as a parameter, so a test can register
// a category's data with creators of its own; CTypeRepository::fill...Category passes
// findLinkedCreator.
#pragma once

#include "modules/catalogue/catalogue_entry.h"

class CTypeRepository;

void fillDefault(CTypeRepository *repository, creator_lookup lookup);
void fillInOut(CTypeRepository *repository, creator_lookup lookup);
void fillEnvelopes(CTypeRepository *repository, creator_lookup lookup);
void fillGenerators(CTypeRepository *repository, creator_lookup lookup);
void fillFilters(CTypeRepository *repository, creator_lookup lookup);
void fillLogic(CTypeRepository *repository, creator_lookup lookup);
void fillSequencers(CTypeRepository *repository, creator_lookup lookup);
void fillMixers(CTypeRepository *repository, creator_lookup lookup);
void fillRouting(CTypeRepository *repository, creator_lookup lookup);
void fillMidi(CTypeRepository *repository, creator_lookup lookup);
void fillResonators(CTypeRepository *repository, creator_lookup lookup);
void fillEffects(CTypeRepository *repository, creator_lookup lookup);
