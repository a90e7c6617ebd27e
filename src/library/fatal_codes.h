// Every code the program ends with, by name. The start-up codes come with a
// message made for the occasion; each fatal stop of a load, a copy or a write
// has a message of its own, kept beside its code here.
#pragma once

enum FatalCode : int {
  FATAL_NONE = 0,

  // Start-up (usageExit)
  EXIT_SCRIPT_NOT_OPENED = 128,
  EXIT_INVALID_SWITCH = 140,
  EXIT_LIBRARY_EMPTY = 172,
  EXIT_LIBRARY_NOT_OPENED = 178,
  EXIT_IMPORT_TARGET_EXISTS = 184,  // -I<folder> onto a library that exists
  EXIT_IMPORT_FAILED = 186,         // -I<folder> made no library

  // Writing a library
  FATAL_SMT_PIN_WITHOUT_PAD = 1527,

  // Reading a library: memory exhaustion, and a record the reader cannot take
  FATAL_READ_FOOTPRINT = 1662,
  FATAL_READ_ADHESIVE = 1912,
  FATAL_READ_TEXT = 1964,
  FATAL_READ_POLYLINE = 2036,
  FATAL_READ_CORNERS = 2106,
  FATAL_READ_PIN = 2197,
  FATAL_BOTTOM_PAD_RECORD = 2503,

  // Copying a footprint: memory exhaustion
  FATAL_COPY_FOOTPRINT = 3575,
  FATAL_COPY_TEXTS = 3589,
  FATAL_COPY_GLUE = 3598,
  FATAL_COPY_POLYLINES = 3607,
  FATAL_COPY_CORNERS = 3616,
  FATAL_COPY_PINS = 3630,
};

// The message a fatal stop prints with its code ("" for a start-up code).
inline const char* fatalMessage(FatalCode code) {
  switch (code) {
    case FATAL_SMT_PIN_WITHOUT_PAD: return "SMT pin without any pad";
    case FATAL_READ_FOOTPRINT: return "allocating footprint storage";
    case FATAL_READ_ADHESIVE: return "allocating footprint adhesive space";
    case FATAL_READ_TEXT: return "allocating footprint text space";
    case FATAL_READ_POLYLINE: return "allocating footprint poly space";
    case FATAL_READ_CORNERS: return "allocating footprint poly corner space";
    case FATAL_READ_PIN: return "allocating FP pin storage";
    case FATAL_BOTTOM_PAD_RECORD: return "bad fp bottom_pad record";
    case FATAL_COPY_FOOTPRINT: return "allocating footprint storage";
    case FATAL_COPY_TEXTS: return "allocating footprint text storage";
    case FATAL_COPY_GLUE: return "allocating footprint glue storage";
    case FATAL_COPY_POLYLINES: return "allocating footprint poly storage";
    case FATAL_COPY_CORNERS: return "allocating footprint poly segment storage";
    case FATAL_COPY_PINS: return "allocating footprint pin storage";
    default: return "";
  }
}
