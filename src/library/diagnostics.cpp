/*
 * Sends each message of a load to one of three places: the held list when the load is a part read
 * ahead, otherwise the listener if it takes messages, otherwise a printed line. The line number
 * and footprint index come from the load state, so they must be current when a message is made.
 * Held messages are later replayed against the receiving load, which shifts their positions and
 * counts them there.
 */
#include "library/diagnostics.h"

#include <cstdarg>
#include <vector>

#include "library/console.h"
#include "platform/platform.h"

// Formats twice: the first call only measures, the second writes. A va_list cannot be reused after
// vsnprintf has read it, hence the copy. The buffer has one byte more than `needed` for the
// terminating null, and a failed or empty format gives an empty string.
std::string formatText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  int needed = vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string result;
  if (needed > 0) {
    std::vector<char> buffer(static_cast<size_t>(needed) + 1);
    vsnprintf(buffer.data(), buffer.size(), format, args);
    result.assign(buffer.data(), static_cast<size_t>(needed));
  }
  va_end(args);
  return result;
}

namespace {

// Takes the name as plain text rather than a footprint, so that a held message can be printed with
// the name it was made with.
void printMessage(const LoadState& load, const char* footprintName, FILE* stream,
                  const std::string& text) {
  FILE* target = stream ? stream : consoleStream();
  if (footprintName) {
    fprintf(target, "\n   ** (%s - line %u) \"%s\" %s **", load.loadFileName.c_str(),
            load.reader.lineNumber, footprintName, text.c_str());
  } else {
    fprintf(target, "\n   ** (%s line %u) %s **", load.loadFileName.c_str(),
            load.reader.lineNumber, text.c_str());
  }
}

void hold(LoadState& load, HeldMessage::Kind kind, const Footprint* footprint,
          const std::string& text) {
  HeldMessage message;
  message.kind = kind;
  // Line and index are the part's own here; giveHeldMessage adds the bases.
  message.line = load.reader.lineNumber;
  message.footprintIndex = load.currentIndex;
  message.footprint = footprint;
  if (footprint) message.footprintName = footprint->name;
  message.text = text;
  load.held->push_back(std::move(message));
}

}  // namespace

void printDiagnostic(const LoadState& load, const Footprint* footprint, FILE* stream,
                     const std::string& text) {
  printMessage(load, footprint ? footprint->name.c_str() : nullptr, stream, text);
}

void giveHeldMessage(LoadState& load, const HeldMessage& message, uint32_t lineBase,
                     size_t indexBase) {
  load.reader.lineNumber = message.line + lineBase;
  load.currentIndex = message.footprintIndex + indexBase;
  const char* name = message.footprint ? message.footprintName.c_str() : nullptr;
  switch (message.kind) {
    case HeldMessage::Kind::Error:
      if (!reportToListener(load, Severity::Error, message.footprint, message.text)) {
        printMessage(load, name, load.errorStream, message.text);
      }
      load.loadErrorCount++;
      break;
    case HeldMessage::Kind::Warning:
      if (!reportToListener(load, Severity::Warning, message.footprint, message.text)) {
        printMessage(load, name, load.errorStream, message.text);
      }
      load.loadWarningCount++;
      break;
    // Goes to the console rather than the error stream and is not counted, just as addLibInfo
    // treats it when nothing is held.
    case HeldMessage::Kind::SyncError:
      if (!reportToListener(load, Severity::Error, nullptr, message.text)) {
        printMessage(load, nullptr, nullptr, message.text);
      }
      break;
    case HeldMessage::Kind::Name:
      if (load.listener && load.listener->onName) {
        load.listener->onName(static_cast<int32_t>(load.currentIndex), load.reader.lineNumber);
      }
      break;
  }
}

// A false result tells the caller that nobody took the message and that it must print it.
bool reportToListener(const LoadState& load, Severity severity, const Footprint* footprint,
                      const std::string& text, bool hasLine) {
  if (!load.listener || !load.listener->onMessage) return false;
  LoadMessage message;
  message.severity = severity;
  message.hasLine = hasLine;
  message.line = load.reader.lineNumber;
  message.footprintIndex = static_cast<int32_t>(load.currentIndex);
  message.footprint = footprint;
  message.text = text;
  load.listener->onMessage(message);
  return true;
}

void loadError(LoadState& load, const Footprint* footprint, const std::string& text) {
  if (load.held) {
    hold(load, HeldMessage::Kind::Error, footprint, text);
  } else if (!reportToListener(load, Severity::Error, footprint, text)) {
    printDiagnostic(load, footprint, load.errorStream, text);
  }
  // An error can come before the footprint has its entry in the table; then only the load's total
  // grows.
  if (load.currentIndex < load.libInfoTable.size()) {
    load.libInfoTable[load.currentIndex].errorCount++;
  }
  load.loadErrorCount++;
}

// Unlike an error, a warning is not counted in the footprint's table entry.
void loadWarning(LoadState& load, const Footprint& footprint, const std::string& text) {
  if (load.held) {
    hold(load, HeldMessage::Kind::Warning, &footprint, text);
  } else if (!reportToListener(load, Severity::Warning, &footprint, text)) {
    printDiagnostic(load, &footprint, load.errorStream, text);
  }
  load.loadWarningCount++;
}

// With three entries in the table, index 3 appends, index 2 rewrites the last entry, and index 5
// is reported but stores nothing. Any index other than the next free one also marks the load as
// renamed.
void addLibInfo(LoadState& load, const Footprint& footprint, size_t index) {
  const size_t slot = index;
  if (slot != load.libInfoTable.size()) load.renamed = true;
  if (load.held) {
    if (slot != load.libInfoTable.size()) {
      // Held before the name record, so the replay keeps the order of the direct path below.
      hold(load, HeldMessage::Kind::SyncError, nullptr, "LibInfo sync error");
    }
    hold(load, HeldMessage::Kind::Name, nullptr, std::string());
  } else {
    if (slot != load.libInfoTable.size() &&
        !reportToListener(load, Severity::Error, nullptr, "LibInfo sync error")) {
      printDiagnostic(load, nullptr, nullptr, "LibInfo sync error");
    }
    if (load.listener && load.listener->onName) {
      load.listener->onName(index, load.reader.lineNumber);
    }
  }
  if (slot > load.libInfoTable.size()) return;  // never leave a gap
  LibInfo entry;
  setLimited(entry.name, footprint.name, MAX_NAME_LENGTH);
  entry.index = index;
  if (slot == load.libInfoTable.size()) {
    load.libInfoTable.push_back(entry);
  } else {
    // A further name record of the same footprint: its entry is rewritten,
    // keeping the error it may already carry.
    entry.errorCount = load.libInfoTable[slot].errorCount;
    load.libInfoTable[slot] = entry;
  }
}

// Prints nothing when all three totals are zero.
void printErrorList(const Library& library) {
  if (library.errorCount == 0 && library.warningCount == 0 && library.duplicateCount == 0) {
    return;
  }
  // A list that could not be written or read back (a directory in its
  // place) gets no heading. An empty list still gets its heading.
  if (!library.errorListMade) return;
  out("\n\n  Warnings and Errors:\n");
  // The list is written without format interpretation, so a percent sign in a name or message
  // comes out unchanged.
  outText(library.errorList.c_str());
}
