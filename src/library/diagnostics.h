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

// Everything that lives for one load; nothing of it outlives the load except
// what the duplicate-name check copies into the Library.
struct LoadState {
  std::string loadFileName;          // names the file in every message
  LineReader reader;                 // its lineNumber is shown in every message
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

  uint32_t libInfoCount() const { return static_cast<uint32_t>(libInfoTable.size()); }
};

// Writes one message: with a footprint
//   "\n   ** (<file> - line <n>) \"<name>\" <text> **"
// without one
//   "\n   ** (<file> line <n>) <text> **"
// to `stream`, or to the console when `stream` is null.
void printDiagnostic(const LoadState& load, const Footprint* footprint, FILE* stream,
                     const std::string& text);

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
