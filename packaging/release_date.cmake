# The release date, YYYY-MM-DD, in the two forms the packages take it.
#
# census_rfc2822_date(<out> <date>): the day as RFC 2822 writes it at
# midnight UTC ("Tue, 22 Dec 2026 00:00:00 +0000"), as the Debian changelog
# wants it.
# census_epoch_seconds(<out> <date>): the seconds from 1970-01-01 to that
# midnight, as SOURCE_DATE_EPOCH and file times count them.

# Sets <out> to the day's number since 1970-01-01, a Thursday, counted in
# the proleptic Gregorian calendar, and <out>_month to the month's number.
function(census_days_since_1970 out date)
  if(NOT date MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
    message(FATAL_ERROR "release date '${date}' is not YYYY-MM-DD")
  endif()
  set(year ${CMAKE_MATCH_1})
  set(month_text ${CMAKE_MATCH_2})
  set(day_text ${CMAKE_MATCH_3})
  string(REGEX REPLACE "^0" "" month "${month_text}")
  string(REGEX REPLACE "^0" "" day "${day_text}")
  if(month LESS 1 OR month GREATER 12 OR day LESS 1 OR day GREATER 31)
    message(FATAL_ERROR "release date '${date}' names no day")
  endif()
  # Days from 1970-01-01, the year taken from March so that February's
  # length comes last.
  set(y ${year})
  if(month LESS_EQUAL 2)
    math(EXPR y "${year} - 1")
  endif()
  math(EXPR era "${y} / 400")
  math(EXPR year_of_era "${y} - ${era} * 400")
  math(EXPR march_month "(${month} + 9) % 12")
  math(EXPR day_of_year "(153 * ${march_month} + 2) / 5 + ${day} - 1")
  math(EXPR day_of_era "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
  math(EXPR days "${era} * 146097 + ${day_of_era} - 719468")
  set(${out} ${days} PARENT_SCOPE)
  set(${out}_month ${month} PARENT_SCOPE)
endfunction()

function(census_rfc2822_date out date)
  census_days_since_1970(days ${date})
  string(SUBSTRING "${date}" 0 4 year)
  string(SUBSTRING "${date}" 8 2 day_text)
  math(EXPR weekday "(${days} + 4) % 7")
  set(weekdays Sun Mon Tue Wed Thu Fri Sat)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET weekdays ${weekday} weekday_name)
  math(EXPR month_index "${days_month} - 1")
  list(GET months ${month_index} month_name)
  set(${out} "${weekday_name}, ${day_text} ${month_name} ${year} 00:00:00 +0000" PARENT_SCOPE)
endfunction()

function(census_epoch_seconds out date)
  census_days_since_1970(days ${date})
  math(EXPR seconds "${days} * 86400")
  set(${out} ${seconds} PARENT_SCOPE)
endfunction()
