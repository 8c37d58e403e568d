#pragma once
// What the simulated bridge is and what it has in its coil: one record, filled from a small JSON
// file. Every field has a default, so an empty file ("{}") gives a believable instrument: a
// specimen of about 1e-3 SI with a few per cent anisotropy, a clean holder, a calibration
// standard, a furnace at room temperature and a little noise from a fixed seed.

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace simulator {

// A symmetric susceptibility tensor in SI (for the nominal specimen volume).
struct SymmetricTensor {
  double k11 = 0, k22 = 0, k33 = 0, k12 = 0, k23 = 0, k31 = 0;
};

// What sits in the coil when the bridge measures.
enum class Load {
  kSpecimen,  // the specimen in its holder
  kHolder,    // the empty holder
  kStandard,  // the calibration standard in the holder
  kNothing,   // the coil is empty
};

// Along which specimen direction a bulk measurement of the specimen reads its tensor.
enum class BulkDirection {
  kAxis1,             // the specimen's first axis along the coil (the rotator's bulk)
  kMean,              // the mean susceptibility (a third of the trace)
  kFifteenPositions,  // the hand-turned positions 1 to 15, one per measurement, in turn
};

enum class TemperatureDevice { kNone, kFurnace, kCryostat };

// Resistance law of the temperature sensor; the bridge reports 10 x R(T) + offset.
struct SensorLaw {
  double r0 = 100.0;
  double offset = 0.0;
  double a = 3.9083e-3;
  double b = -5.775e-7;
  double c = 0.0;
};

struct FurnaceModel {
  double ambient = 25.0;        // deg C, also the start temperature
  double gain = 1.2;            // deg C of steady-state rise per unit of heating power
  double timeConstant = 600.0;  // s
  SensorLaw sensor;
};

struct CryostatModel {
  double bath = -196.0;         // deg C while the nitrogen lasts
  double bathSeconds = 600.0;   // s after the first command, when the bath runs dry
  double ambient = 25.0;        // deg C the cryostat warms to afterwards
  double initial = -195.0;      // deg C at the first command
  double gain = 0.01;           // deg C per unit of heater power: the heater only trims
  double timeConstant = 600.0;  // s
  SensorLaw sensor{100.0, 0.0, 3.9083e-3, -5.775e-7, -4.183e-12};
};

// Which occurrences of a command an entry applies to: the command as the bridge parses it
// ("B", "XC1", "F", "H", ...) and its 1-based occurrence numbers (empty: every occurrence).
struct OccurrenceSelector {
  std::string command;
  std::vector<int> occurrences;
  bool matches(std::string_view cmd, int occurrence) const;
};

enum class FaultKind {
  kSilence,    // no reply at all
  kDelay,      // the reply starts `seconds` later than usual
  kMissingLf,  // the status line lacks its line feed
  kLength,     // the status line is `count` bytes long (text cut or padded, CR LF kept)
  kJunk,       // `text` goes out before the reply
  kText,       // the reply is the status line `text` instead (no block)
  kRestart,    // a restart word in place of sample `count`; the block starts again in `range`
  kErrorWord,  // the 16-bit `word` in place of sample `count`; the block ends there unless
               // `continueBlock`
  kRangeWord,  // the first range word is `word`
  kStall,      // the block stops before sample `count`
  kReadError,  // the line reports an error for reply byte `count` (1-based)
  kBabble,     // after the reply the line keeps carrying `text` over and over for `seconds`
};

struct Fault {
  OccurrenceSelector when;
  FaultKind kind = FaultKind::kSilence;
  double seconds = 0;
  int count = 0;
  int word = 0;
  int range = 0;  // kRestart: the range after the restart (0: the same)
  bool continueBlock = false;
  std::string text;
};

// Puts something else into the coil for selected occurrences of "A" or "B".
struct LoadChange {
  OccurrenceSelector when;
  Load load = Load::kSpecimen;
  int axis = 0;      // rotator axis 1 to 3 for a rotating specimen (0: the next in turn)
  int position = 0;  // hand-turned position 1 to 15 (0: the next in turn)
};

struct Config {
  std::uint32_t seed = 1;
  int baud = 4800;  // 8N1: ten bits a byte, so 480 bytes/s
  // 7000 sample units are scaleBase x 10^(range - 5) SI; the programs' ScaleBase must match.
  double scaleBase = 1.0;
  // Sample units the automatic range keeps the signal within: a rotating signal swings both
  // ways, and the converter reaches 8192 units below its zero.
  double fullScale = 8000;
  double zeroLevel = 0;  // sample units: the level of a reading with nothing in the coil
  double noise = 5e-8;   // SI at 300 A/m, rms per sample
  double drift = 0;      // SI at 300 A/m per 1000 reading periods, in every bulk block
  std::string versionText = "QMB-4S    04.08 SIMULATED BRIDGE, NOT AN INSTRUMENT";

  // Seconds from a command (its last byte) to the first byte of its reply.
  std::map<std::string, double> actionTimes;
  // Status texts of the commands that only report.
  std::map<std::string, std::string> replies;
  double heatingDigitsTimeout = 5.0;  // s the bridge waits for the four digits after "H"

  double bulkGain = 1.0;  // the true gains at 300 A/m: SI = gain x BlockScale x units
  double anisotropyGain = 1.0;
  double phaseDegrees = -20.0;  // the true phase of the rotator signal

  double fieldNonlinearity = 0;  // q in H = Hlin (1 + q (Hlin / 300 - 1))
  int initialPot = 150;          // the field before any "F": 300 A/m

  SymmetricTensor tensor{1.020e-3, 0.995e-3, 0.985e-3, 0.8e-5, -0.6e-5, 1.2e-5};
  double nominalVolume = 10.0;  // ccm
  double actualVolume = 10.0;   // ccm
  // Dimensionless factor on the specimen's tensor against temperature (deg C), linear between
  // the points and constant beyond the ends; used while a furnace or cryostat is attached.
  std::vector<std::pair<double, double>> temperatureFactor{
      {-200, 0.80}, {-160, 0.83}, {-150, 0.97}, {-120, 0.99}, {25, 1.00},  {300, 1.05},
      {500, 1.25},  {560, 1.45},  {575, 0.80},  {585, 0.15},  {600, 0.06}, {700, 0.04}};

  double holderBulk = -3.0e-6;  // SI
  double holderCosine = 3e-8;   // SI, the holder's rotating pair as the reduction finds it
  double holderSine = -2e-8;

  double standardMax = 4.0e-3;  // SI: the calibration standard's maximum and minimum
  double standardMin = 3.4e-3;

  Load load = Load::kSpecimen;
  std::vector<int> axes{1, 2, 3};  // rotator axes of successive rotating measurements
  BulkDirection bulkDirection = BulkDirection::kAxis1;
  std::vector<LoadChange> loads;

  TemperatureDevice device = TemperatureDevice::kFurnace;
  FurnaceModel furnace;
  CryostatModel cryostat;
  // Replies to successive "C": true "** COOLING IS OK", false "E8 BAD COOLING"; then OK.
  std::vector<bool> coolingScript;

  std::vector<Fault> faults;

  Config();
  double actionTime(const std::string& command) const;
  std::string reply(const std::string& command) const;
};

class ConfigError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads a configuration from JSON text; every key is optional, unknown keys are refused.
Config ParseConfig(std::string_view json);
// The same from a file.
Config LoadConfigFile(const std::string& path);

}  // namespace simulator
