#!/usr/bin/env bash
# Runs one group of the differential suite's cases (differential_cases.txt
# says how to read them) with both builds, and fails on any case where the
# status is not the one the table gives, or where the two builds' status,
# standard output or standard error differ.
#
#   differential.sh CASES GROUP LINUX_BIN WINDOWS_BIN WINE INPUTS [NEEDED]
#
# NEEDED: an input the group needs that a fixture may not have made (the
# FreeDOS dump); without it the group is skipped (status 77).
#
# WINEPREFIX (a prefix made already) and WINEDEBUG come from the caller.
set -uo pipefail
cases=$1 group=$2 linux=$3 windows=$4 wine=$5 inputs=$6 needed=${7:-}
if [ -n "$needed" ] && [ ! -f "$needed" ]; then
  echo "differential.sh: group $group skipped: no $needed (its fixture says why)"
  exit 77
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$inputs" || exit 1
windows_folder="Z:${windows//\//\\}"

trim() {
  local text=$1
  text=${text#"${text%%[![:space:]]*}"}
  printf '%s' "${text%"${text##*[![:space:]]}"}"
}

# held PRODUCER -- COMMAND...: COMMAND reads through a pipe what PRODUCER
# (a shell command) writes, and the pipe is then held open until COMMAND
# ends, however long the program takes to start: it must see a pause, never
# an end.
held() {
  local producer=$1
  shift 2
  local pipe
  pipe=$(mktemp -u "$scratch/pipe.XXXXXX")
  mkfifo "$pipe" || return 99
  "$@" <"$pipe" &
  local reader=$!
  {
    eval "$producer"
    while kill -0 "$reader" 2>/dev/null; do sleep 0.1; done
  } >"$pipe"
  wait "$reader"
  local status=$?
  rm -f "$pipe"
  return "$status"
}

# Standard input for the case, then the program: feed INPUT COMMAND...
feed() {
  local input=$1
  shift
  case $input in
    -) "$@" </dev/null ;;
    '<'*) "$@" <"${input:1}" ;;
    pipe:*) cat "${input#pipe:}" | "$@" ;;
    slow:*)
      local rest=${input#slow:}
      held "head -c ${rest%%:*} '${rest#*:}'" -- "$@" ;;
    hold:*) held "cat '${input#hold:}'" -- "$@" ;;
    quiet) held : -- "$@" ;;
    fifo:*)
      # the FIFO image.fifo, its writer there before the reader (under wine
      # a Unix FIFO opened before its writer reads as ended at once)
      rm -f image.fifo && mkfifo image.fifo || return 99
      cat "${input#fifo:}" >image.fifo &
      "$@" </dev/null
      local status=$?
      wait
      rm -f image.fifo
      return "$status" ;;
    *) echo "differential.sh: unknown input $input" >&2; return 99 ;;
  esac
}

# run SIDE INPUT ENVIRONMENT COMMAND: the outcome in $scratch/SIDE.*
run() {
  local side=$1 input=$2 environment=$3 command=$4
  local words program
  eval "words=($command)"
  program=${words[0]}
  words=("${words[@]:1}")
  local null=/dev/null
  [ "$side" = windows ] && null=NUL
  words=("${words[@]/#@NULL/$null}")
  local setting=()
  if [ "$program" = census ]; then
    case ${words[0]} in
      %unset) setting=(-u KVR_MEMORY_IMAGE) ;;
      %empty) setting=(KVR_MEMORY_IMAGE=) ;;
      *) setting=("KVR_MEMORY_IMAGE=${words[0]}") ;;
    esac
    words=()
  else
    program=census-report
  fi
  local launch
  if [ "$side" = linux ]; then
    [ "$environment" != - ] && setting+=("$environment")
    launch=(env "${setting[@]}" "$linux/$program" "${words[@]}")
  elif [ "$environment" != - ] && [[ ${environment%%=*} == *' '* ]]; then
    launch=(env "${setting[@]}" "$wine" cmd /c "set $environment&& $windows_folder\\$program.exe ${words[*]}")
  else
    [ "$environment" != - ] && setting+=("$environment")
    launch=(env "${setting[@]}" "$wine" "$windows/$program.exe" "${words[@]}")
  fi
  feed "$input" "${launch[@]}" >"$scratch/$side.out" 2>"$scratch/$side.err"
  echo $? >"$scratch/$side.status"
  if [ "$side" = windows ] && [[ $command == *@NULL* ]]; then
    sed -i 's#memory image NUL:#memory image /dev/null:#' "$scratch/$side.err"
  fi
}

ran=0 failed=0
while IFS='|' read -r case_group status input environment command; do
  [[ $case_group =~ ^[[:space:]]*# ]] && continue
  [ "$(trim "$case_group")" = "$group" ] || continue
  status=$(trim "$status") input=$(trim "$input") environment=$(trim "$environment") command=$(trim "$command")
  ran=$((ran + 1))
  # side by side: a stream that pauses makes each side wait it out; the
  # one FIFO, one side after the other
  if [[ $input == fifo:* ]]; then
    run linux "$input" "$environment" "$command"
    run windows "$input" "$environment" "$command"
  else
    run linux "$input" "$environment" "$command" &
    run windows "$input" "$environment" "$command" &
    wait
  fi
  problems=()
  [ "$(cat "$scratch/linux.status")" = "$status" ] || problems+=("the Linux build's status is $(cat "$scratch/linux.status"), not $status")
  [ "$(cat "$scratch/windows.status")" = "$status" ] || problems+=("the Windows build's status is $(cat "$scratch/windows.status"), not $status")
  for stream in out err; do
    cmp -s "$scratch/linux.$stream" "$scratch/windows.$stream" || problems+=("std$stream differs")
  done
  if [ "${#problems[@]}" -gt 0 ]; then
    failed=$((failed + 1))
    echo "FAIL: [$input] [$environment] $command: ${problems[*]}"
    for stream in out err; do
      cmp -s "$scratch/linux.$stream" "$scratch/windows.$stream" ||
        diff <(cat -v "$scratch/linux.$stream") <(cat -v "$scratch/windows.$stream") | head -20
    done
  fi
done <"$cases"
if [ "$ran" -eq 0 ]; then
  echo "differential.sh: no case in group $group"
  exit 1
fi
echo "$group: $((ran - failed)) of $ran cases agree"
[ "$failed" -eq 0 ]
