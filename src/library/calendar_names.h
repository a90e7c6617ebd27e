// The English three-letter names of weekdays and months that dates are
// printed with. A struct tm from elsewhere may hold fields out of range:
// those print as "???" instead of reading past the tables.
#pragma once

inline const char* weekdayName(int tmWeekday) {
  static const char* const NAMES[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  return tmWeekday >= 0 && tmWeekday < 7 ? NAMES[tmWeekday] : "???";
}

inline const char* monthName(int tmMonth) {
  static const char* const NAMES[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  return tmMonth >= 0 && tmMonth < 12 ? NAMES[tmMonth] : "???";
}
