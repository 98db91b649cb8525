# Helpers for the end-to-end print runs, sourced after lib.sh.

# From the first screen to the print question, answered yes.
e2e_print_report() {
  e2e_wait_for "Screen #1 of 8"
  e2e_keys Escape
  e2e_wait_for "Save Ammendments of Key File Y/N"
  e2e_type "n"
  e2e_wait_for "Print Instalation Details Y/N"
  e2e_type "y"
}

# A report with the date and time of its header masked: the header's text
# has the length given (26 for the installer's, 25 for the user setup's),
# then 24 characters of date and time.
e2e_mask_date() {  # file, length of the header's text, masked copy
  {
    head -c "$2" "$1"
    printf 'Www Mmm dd hh:mm:ss yyyy'
    tail -c +"$(($2 + 25))" "$1"
  } >"$3"
}

# The printed bytes, their date and time masked, against the unit tests'
# golden report of the sample office.
e2e_expect_report() {  # file
  masked=$e2e_scratch/masked.prn
  e2e_mask_date "$1" 26 "$masked"
  cmp "$source_dir/tests/golden/installer_report.prn" "$masked" ||
    e2e_fail "the printed report differs from tests/golden/installer_report.prn"
}

# Esc at the printer error gives the report up; then the exit question.
e2e_give_up_printing() {
  e2e_wait_for "Printer Error - Hit Any Key To Continue Or Esc to Quit"
  e2e_keys Escape
  e2e_exit_installer
}
