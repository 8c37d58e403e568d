#pragma once
// What the tools need to know of a program: its name, its entry, where its executable is built,
// and what a fresh working directory holds for it. The session runner, the seeder and the demo
// take every program from its descriptor, so adding a program is adding a descriptor.

#include <functional>
#include <string_view>

#include "platform/files.h"
#include "platform/pc.h"

namespace core {

// The true constants of the instrument a fresh working directory is made for, as its files
// hold them right after a calibration: the standard, the gains at 300 A/m, the phase, the
// holder, the scale of the data words, the volumes.
struct InstrumentConstants {
  double standardMax = 0;
  double standardMin = 0;
  double bulkGain = 0;
  double anisotropyGain = 0;
  double phaseDegrees = 0;
  double holderBulk = 0;
  double holderCosine = 0;
  double holderSine = 0;
  double actualVolume = 10;
  double nominalVolume = 10;
  double scaleBase = 0;
  // The field the bridge makes for a potentiometer byte, in A/m.
  std::function<double(int potentiometer)> fieldOfPotentiometer;
  // The temperature sensors' laws: the bridge reports 10 R(T) + offset, R(T) = R0 (1 + A T +
  // B T^2 + C (T - 100) T^3).
  struct SensorLaw {
    double r0 = 100, offset = 0, a = 3.9083e-3, b = -5.775e-7, c = 0;
  };
  SensorLaw furnaceSensor;
  SensorLaw cryostatSensor{100, 0, 3.9083e-3, -5.775e-7, -4.183e-12};
};

struct ProgramDescriptor {
  std::string_view name;        // "ROMIS", as the tools are asked for it
  std::string_view executable;  // the program's executable, from the build directory
  int (*entry)(platform::Pc& pc) = nullptr;
  // Writes the files a fresh working directory holds (existing ones are replaced).
  void (*seed)(platform::Files& files, const InstrumentConstants& constants) = nullptr;
};

}  // namespace core
