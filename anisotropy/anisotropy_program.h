#pragma once
// The part of a program's state that the rotator and manual-position programs have beyond the
// program core, and the profile of where they differ in the routines only they run.
//
// Their state records derive from `AnisotropyProgram`; the routines of the specimen chain, the
// bulk dialogue, the service screen and the factory calibration take it (and read the program's
// differences from its `anisotropyProfile`). The temperature programs hold none of it.

#include "anisotropy/bulk_measurement.h"
#include "anisotropy/bulk_profile.h"
#include "anisotropy/service_profile.h"
#include "anisotropy/specimen_chain.h"
#include "anisotropy/specimen_profile.h"
#include "core/program_core.h"
#include "measurement_library/tzmat1/matrix.h"
#include "measurement_library/tzorf/pafa.h"
#include "platform/pc.h"

namespace anisotropy {

struct AnisotropyProfile : core::ProgramProfile {
  // The specimen chain.
  SpecimenChainProfile specimenChain;
  ServiceProfile service;
  // The bulk dialogue of the auxiliary screen.
  BulkProfile bulk;
};

struct AnisotropyProgram : core::ProgramCore {
  AnisotropyProgram(platform::Pc& thePc, const AnisotropyProfile& theProfile)
      : core::ProgramCore(thePc, theProfile), anisotropyProfile(theProfile) {}

  // The same profile as the core's `profile`, with the parts only these programs have.
  const AnisotropyProfile& anisotropyProfile;

  // Orientation parameters P1 to P6 and the factor selection from PAFA.SAV.
  measurement::Vector orientation{6};
  measurement::FactorSelection factors;

  // The specimen chain: the data files, the orientation source, the specimen being evaluated,
  // its page and record.
  SpecimenChain specimen;

  // The AUX screen's bulk dialogue: the result files' path, last name and note, BULK.TMP's
  // lines, kept for the run.
  BulkDialogue bulk;
};

}  // namespace anisotropy
