#pragma once
// The specimen entry: from " Eval " to the specimen's name and orientation. The data files the
// first time (data_files.h), the name, the orientation from the geological file, the memo-book
// or none, the tectonic angles reduced. F9 restarts it; orientation parameters that disagree
// with a file end the program.

#include <array>
#include <string_view>

#include "anisotropy/specimen_chain.h"
#include "platform/runtime_error.h"

namespace anisotropy {

// The entry up to the identified specimen: settings, orientation parameters and factors
// reloaded; the Help and Kill keys; the data files when none are selected; the name ("#" asks
// for new data files and a new source); the identification. Returns with the specimen's name
// and orientation in the chain, where the result page follows.
void RunSpecimenEntry(SpecimenChainContext& context);

// The source menu (once per data-file pair) and the orientation by source; the tectonic angles
// reduced for sources 1 and 2.
void IdentifySpecimen(SpecimenChainContext& context);

// The memo-book questions: the locality while the .RAN file is empty, the sampling angles, the
// tectonic systems.
void InputMemoBookData(SpecimenChainContext& context);

// F9 while the entry runs: everything pending abandoned, the entry afresh with its flags kept.
[[noreturn]] void KillSpecimenEntry(AnisotropyProgram& core);

// A result file could not be opened: a beep, the working window cleared, "Illegal pathname"
// blinking on the status line. The caller asks for the path again.
void ReportIllegalPathname(core::ProgramCore& core);
// A result file is there but may not be written (read-only, another owner's): a beep, the
// working window cleared, "####  CANNOT WRITE FILE  " with its name and the reason at its top.
// The caller asks for the path again, below it.
void ReportUnwritableFile(core::ProgramCore& core, std::string_view name,
                          const platform::FileError& error);
// Either of the two, as the error of an opening says.
void ReportUnopenableFile(core::ProgramCore& core, std::string_view name,
                          const platform::FileError& error);

// A file of the chain is damaged: a beep and "####  MISSING OR DAMAGED FILE  " with its name on
// a line of its own.
void ReportDamagedFile(core::ProgramCore& core, std::string_view name);

// Orientation parameters of a file disagree with PAFA.SAV's: the working window cleared, the
// warning with both sets of P1 to P4 (in the order given) and the alarm; the cursor on the line
// after them.
void ShowParameterMismatch(core::ProgramCore& core, std::string_view statement,
                           std::string_view firstName, const std::array<float, 4>& first,
                           std::string_view secondName, const std::array<float, 4>& second);
// The warning of ShowParameterMismatch with every trap off, then a key and the program's end.
// Nothing is written.
[[noreturn]] void EndOnParameterMismatch(core::ProgramCore& core, std::string_view statement,
                                         std::string_view firstName,
                                         const std::array<float, 4>& first,
                                         std::string_view secondName,
                                         const std::array<float, 4>& second);

// P1 to P4 of the orientation parameters.
std::array<float, 4> FirstFourParameters(const measurement::Vector& orientation);

}  // namespace anisotropy
