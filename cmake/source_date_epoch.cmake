# TOLVANE_SOURCE_DATE_EPOCH: the time, in seconds since 1970 (UTC), that every time stamp in the
# executables and the packages takes, so that one source tree gives the same bytes wherever and
# whenever it is built: SOURCE_DATE_EPOCH from the environment where it is set (the convention
# reproducible-build tools follow), else midnight UTC of TOLVANE_RELEASE_DATE, which the source tree
# itself holds, so that a copy without git gives the same bytes too.

# days_since_1970 YEAR MONTH DAY OUT: the days from 1970-01-01 to that date (proleptic Gregorian),
# by Howard Hinnant's days_from_civil.
function(days_since_1970 year month day out)
  # The year counted from March, so that the leap day is the year's last.
  if(month LESS_EQUAL 2)
    math(EXPR year "${year} - 1")
    math(EXPR month "${month} + 9")
  else()
    math(EXPR month "${month} - 3")
  endif()
  math(EXPR era "${year} / 400")
  math(EXPR year_of_era "${year} - ${era} * 400")
  math(EXPR day_of_year "(153 * ${month} + 2) / 5 + ${day} - 1")
  math(EXPR day_of_era "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
  math(EXPR days "${era} * 146097 + ${day_of_era} - 719468")
  set(${out} ${days} PARENT_SCOPE)
endfunction()

if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(TOLVANE_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
  if(NOT TOLVANE_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH must be a number of seconds, not \"${TOLVANE_SOURCE_DATE_EPOCH}\"")
  endif()
else()
  if(NOT TOLVANE_RELEASE_DATE MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
    message(FATAL_ERROR "TOLVANE_RELEASE_DATE must be a date YYYY-MM-DD, not \"${TOLVANE_RELEASE_DATE}\"")
  endif()
  # The month and day without a leading zero, which math() would take for octal.
  math(EXPR release_month "1${CMAKE_MATCH_2} - 100")
  math(EXPR release_day "1${CMAKE_MATCH_3} - 100")
  days_since_1970(${CMAKE_MATCH_1} ${release_month} ${release_day} release_days)
  math(EXPR TOLVANE_SOURCE_DATE_EPOCH "${release_days} * 86400")
endif()
