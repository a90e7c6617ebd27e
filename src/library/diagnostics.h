// Load diagnostics: every error and warning of a load is one message in the
// error list work file, counted per footprint and per load.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "library/fatal_codes.h"
#include "library/footprint.h"
#include "library/line_reader.h"
#include "library/work_files.h"

struct LoadState;

enum class Severity { Error, Warning, Note };

// One message of a load as a listener receives it.
struct LoadMessage {
  Severity severity = Severity::Error;
  bool hasLine = true;
  uint32_t line = 0;
  int32_t footprintIndex = -1;         // the footprint being read, -1 for none
  const Footprint* footprint = nullptr;  // the footprint the message names, or null
  std::string text;
};

// Receives the messages of a load in place of the error list and the console,
// so that a caller can present them in its own form.
struct LoadListener {
  std::function<void(const LoadMessage&)> onMessage;
  // A name record was read: the footprint at `index` starts at `line`.
  std::function<void(int32_t index, uint32_t line)> onName;
  const LoadState* load = nullptr;  // the load in progress, while it runs
};

// A message of a part of a load read ahead of its turn (on another thread),
// held until the footprints before that part are in, then given out as the
// load would have given it then.
struct HeldMessage {
  enum class Kind { Error, Warning, SyncError, Name };
  Kind kind = Kind::Error;
  uint32_t line = 0;          // counted from where the part's reading started
  size_t footprintIndex = 0;  // the footprint being read, among the part's own
  const Footprint* footprint = nullptr;  // the footprint the message names, or null
  std::string footprintName;  // its name when the message was made
  std::string text;
};

// Everything that lives for one load; nothing of it outlives the load except
// what the duplicate-name check copies into the Library.
struct LoadState {
  std::string loadFileName;          // names the file in every message
  LineReader reader;                 // its lineNumber is shown in every message
  FILE* file = nullptr;              // the file the reader reads, when it is a named file
  FILE* errorStream = nullptr;       // the error list file, or null: standard output
  LoadListener* listener = nullptr;  // when set, every message goes there instead
  std::vector<LibInfo> libInfoTable; // one entry per footprint read
  std::vector<Pin> pinsRead;         // the pin reader's room, kept from footprint to footprint
  size_t currentIndex = 0;           // the footprint being read
  // Read factor of the last units record; it carries over to later
  // footprints of the same load that have none.
  double unitFactor = NM_TO_INCH;
  uint32_t loadErrorCount = 0;
  uint32_t loadWarningCount = 0;
  uint32_t duplicateTotal = 0;       // entries with NAME_DUPLICATE
  uint32_t caseMatchTotal = 0;       // entries with NAME_CASE_MATCH only
  // A record error that stops the whole load (the reader reads no further);
  // the loader decides whether it also ends the program.
  FatalCode stopCode = FATAL_NONE;
  // Set on the part of a load read ahead of its turn: its messages are held
  // here rather than given out.
  std::vector<HeldMessage>* held = nullptr;
  // Whether a units record has been read, and whether a record of a
  // footprint that a units factor may apply to came before the first one:
  // only then does the reading depend on the factor it started with.
  bool unitsRead = false;
  bool readBeforeUnits = false;
  // A footprint had a second name record.
  bool renamed = false;

  uint32_t libInfoCount() const { return static_cast<uint32_t>(libInfoTable.size()); }
};

// Writes one message: with a footprint
//   "\n   ** (<file> - line <n>) \"<name>\" <text> **"
// without one
//   "\n   ** (<file> line <n>) <text> **"
// to `stream`, or to the console when `stream` is null.
void printDiagnostic(const LoadState& load, const Footprint* footprint, FILE* stream,
                     const std::string& text);

// Gives out a held message of a part whose lines are counted from
// `lineBase` and whose footprints from `indexBase` on, as the message itself
// would have been given, and counts it.
void giveHeldMessage(LoadState& load, const HeldMessage& message, uint32_t lineBase,
                     size_t indexBase);

// A message that goes to the load's listener when it has one; false without.
bool reportToListener(const LoadState& load, Severity severity, const Footprint* footprint,
                      const std::string& text, bool hasLine = true);

// An error of the current footprint: written to the error stream (without the
// footprint when it is null, as for a bad name record) and counted. The
// caller then ends the footprint.
void loadError(LoadState& load, const Footprint* footprint, const std::string& text);
// A warning: written with the footprint and counted; reading goes on.
void loadWarning(LoadState& load, const Footprint& footprint, const std::string& text);

// Makes the name-check entry of the footprint at `index`. A second name record
// of the same footprint rewrites its entry, so the table always holds exactly
// one entry per footprint.
void addLibInfo(LoadState& load, const Footprint& footprint, size_t index);

// When any of the library's three totals is non-zero, prints the heading and
// the error list work file of the most recent load.
void printErrorList(const Library& library);

// printf-style formatting into a std::string, of any length.
std::string formatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
