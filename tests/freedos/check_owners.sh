#!/usr/bin/env bash
# Every owner KVRLIST names, against FreeDOS MEM on the same machine.
#
#   check_owners.sh LIST.TXT MEMD.TXT MEMC.TXT
#
# For each handler of the listing (counted, and beyond the end), the block
# MEM /D shows at the handler's linear address: the innermost one, a
# sub-block before the block that holds it.  MEM /D's segment is a block's
# memory control block, whose data follow it, but a sub-block's data
# segment itself.  What the owner must then be:
#   NAME (device)  a device driver's sub-block of that name, or (where MEM
#                  shows no sub-blocks, as on DR-DOS) a block of DOS's that
#                  holds a device whose name starts with NAME
#   free           a free block
#   DOS            a block of DOS's own (neither program, environment, free
#                  nor a device driver)
#   NAME           a program's block of that name, and NAME among MEM /C's
#                  modules; or a program's block MEM leaves unnamed (a TSR
#                  that blanked its name, which KVRLIST reads from its
#                  environment)
#   anything else (?, HMA, ...) is shown with MEM's block, not checked.
# Exits 1 when an owner disagrees, printing each.
set -euo pipefail
list=$1 memd=$2 memc=$3

[ -s "$memd" ] || { echo "MEM /D wrote nothing" >&2; exit 1; }
[ -s "$memc" ] || { echo "MEM /C wrote nothing" >&2; exit 1; }

awk -v memc="$memc" '
  function hex(text,   i, n, c) {
    n = 0
    text = toupper(text)
    for (i = 1; i <= length(text); ++i) { c = index("0123456789ABCDEF", substr(text, i, 1)); n = n * 16 + c - 1 }
    return n
  }
  function trim(text) { sub(/^ +/, "", text); sub(/ +$/, "", text); return text }
  BEGIN {
    while ((getline line < memc) > 0) {
      if (line ~ /^  [^ ]/) { split(line, words, " "); module[words[1]] = 1 }
    }
  }
  # MEM /D: "  SEGM  TOTAL  (nK)  NAME  TYPE", a sub-block two columns further in.
  FILENAME == ARGV[1] && /^  [0-9a-f][0-9a-f][0-9a-f][0-9a-f] / {
    segment = hex(substr($0, 3, 4))
    size = substr($0, 7, 11); gsub(/[^0-9]/, "", size)
    sub_block = substr($0, 28, 2) == "  " && substr($0, 30, 1) != " "
    start = (sub_block ? segment : segment + 1) * 16
    blocks++
    first[blocks] = start; last[blocks] = start + size
    names[blocks] = trim(substr($0, 28, 14)); types[blocks] = trim(substr($0, 42))
    kind[blocks] = sub_block
    next
  }
  # A device a block holds ("NAME  installed DEVICE=..."), as MEM /D shows
  # DR-DOS drivers, as MEM /D shows them: by device name, in a block of DOS.
  FILENAME == ARGV[1] && blocks && /^                             [^ ]/ && /installed DEVICE=/ {
    split(substr($0, 30), words, " ")
    devices[blocks] = devices[blocks] " " words[1]
    next
  }
  FILENAME == ARGV[1] { next }
  # The listing: "  #  SSSS:OOOO  LINEAR  UNITS  TOTAL  OWNER".
  /^ +[0-9]+  [0-9A-F][0-9A-F][0-9A-F][0-9A-F]:[0-9A-F][0-9A-F][0-9A-F][0-9A-F]  [0-9A-F]+ / {
    linear = hex($3)
    owner = $0
    sub(/^ +[^ ]+ +[^ ]+ +[^ ]+ +[^ ]+ +[^ ]+  /, "", owner)
    found = 0
    for (i = 1; i <= blocks; ++i) if (linear >= first[i] && linear < last[i]) found = i
    seen = found ? sprintf("%s %s (%s)", names[found], types[found], kind[found] ? "sub-block" : "block") : "no block of MEM /D"
    good = 1
    if (owner ~ / \(device\)$/) {
      name = owner; sub(/ \(device\)$/, "", name)
      good = found && (kind[found] && names[found] == name && types[found] ~ /device driver/ ||
                       !kind[found] && types[found] ~ /^system/ && index(devices[found], " " name) > 0)
    } else if (owner == "free") {
      good = found && types[found] == "free"
    } else if (owner == "DOS") {
      good = found && types[found] !~ /^(program|environment|free)$/ && types[found] !~ /device driver/
    } else if (owner ~ /^[^ ?]+$/ && found && names[found] == "" && types[found] == "program") {
      # A TSR that blanked the name in its block: MEM names it no more,
      # KVRLIST from its environment.
      seen = seen ", no name in MEM"
    } else if (owner ~ /^[^ ?]+$/) {
      good = found && names[found] == owner && types[found] == "program" && (owner in module)
      if (!(owner in module)) seen = seen ", not among MEM /C modules"
    } else {
      printf "handler %s (%s): owner %s, MEM /D: %s (not checked)\n", $2, $3, owner, seen
      next
    }
    printf "handler %s (%s): owner %s, MEM /D: %s%s\n", $2, $3, owner, seen, good ? "" : "  <- differs"
    if (!good) bad++
    handlers++
  }
  END {
    if (!handlers) print "no handler to check against MEM"
    exit bad ? 1 : 0
  }' "$memd" "$list"
