# qa-file.sh - the QA file of a simulated printer's root, for the scripts
# that provision one (sourced).
#
# printcored's first start writes the driver's QA block to the file. When
# it starts before the driver has set its defaults (the driver does that a
# moment into its start-up), the block it writes has no valid mark yet;
# printcored's next start finds the file not valid and writes the driver's
# values over it, undoing any byte set in between. A script that sets QA
# bytes therefore waits for a valid file first.

# qa_file_valid FILE: the file holds the valid mark (0x55AA at byte 52).
qa_file_valid() {
  [ "$(od -An -tx1 -j52 -N2 "$1" 2>/dev/null | tr -d ' \n')" = aa55 ]
}

# qa_file_first_save FILE START STOP: START (a function that starts
# printcored) until the QA file it saves is valid, STOP and a fresh file
# between tries, at most five; the caller's wait_for and fail do the
# waiting and the failing. printcored is left running.
qa_file_first_save() {
  local n
  for n in 1 2 3 4 5; do
    "$2"
    wait_for 120 "QA file" test -s "$1"
    qa_file_valid "$1" && return 0
    "$3"
    rm -f "$1"
  done
  fail "the QA file printcored saved is not valid"
}

# qa_file_set FILE BYTE VALUE: one byte of the file.
qa_file_set() {
  printf "\\$(printf '%03o' "$3")" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}
