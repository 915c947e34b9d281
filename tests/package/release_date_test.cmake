# census_rfc2822_date and census_epoch_seconds over days whose RFC 2822
# forms and seconds since 1970 are known (as `date -u -R -d DAY` and
# `date -u +%s -d DAY` write them): leap days, the turn of centuries and
# days before March, where the count of days turns the year.
#
#   cmake -DRELEASE_DATE=packaging/release_date.cmake -P release_date_test.cmake
cmake_minimum_required(VERSION 3.20)
include(${RELEASE_DATE})

set(table
  "1970-01-01|Thu, 01 Jan 1970 00:00:00 +0000|0"
  "1999-12-31|Fri, 31 Dec 1999 00:00:00 +0000|946598400"
  "2000-02-29|Tue, 29 Feb 2000 00:00:00 +0000|951782400"
  "2000-03-01|Wed, 01 Mar 2000 00:00:00 +0000|951868800"
  "2024-02-29|Thu, 29 Feb 2024 00:00:00 +0000|1709164800"
  "2026-12-22|Tue, 22 Dec 2026 00:00:00 +0000|1797897600"
  "2038-01-19|Tue, 19 Jan 2038 00:00:00 +0000|2147472000"
  "2100-03-01|Mon, 01 Mar 2100 00:00:00 +0000|4107542400")
set(failures 0)
foreach(row ${table})
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 day)
  list(GET row 1 expected)
  list(GET row 2 expected_seconds)
  census_rfc2822_date(got ${day})
  if(NOT got STREQUAL expected)
    message(SEND_ERROR "${day}: got '${got}', expected '${expected}'")
    math(EXPR failures "${failures} + 1")
  endif()
  census_epoch_seconds(seconds ${day})
  if(NOT seconds STREQUAL expected_seconds)
    message(SEND_ERROR "${day}: ${seconds} seconds since 1970, expected ${expected_seconds}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
if(failures EQUAL 0)
  message(STATUS "release dates: every row as expected")
endif()
