# Sourced by the tests' shell scripts.  keep_report_json TEXT: the report
# JSON lines of TEXT kept for the check against the report's schema
# (tests/support/report_json.h), when CENSUS_REPORT_JSON_SINK names the
# folder that check reads.
keep_report_json() {
  [ -n "${CENSUS_REPORT_JSON_SINK:-}" ] || return 0
  printf '%s\n' "$1" >>"$CENSUS_REPORT_JSON_SINK/$(basename "$0").$$.jsonl"
}
