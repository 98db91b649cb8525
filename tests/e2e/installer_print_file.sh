#!/bin/sh
# Printing to a file named by VEK_PRINTER from a real terminal: the sample
# office's report arrives byte for byte; a file that cannot be opened shows the
# printer error, and Esc gives the report up and goes on to the exit question.
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
. "$here/print_lib.sh"

e2e_sample_office
e2e_start "$office" "VEK_PRINTER='$e2e_scratch/report.prn' '$binary' /DEM DM"
e2e_print_report
e2e_exit_installer
e2e_expect_report "$e2e_scratch/report.prn"
e2e_stop

e2e_sample_office
e2e_start "$office" "VEK_PRINTER='$e2e_scratch/no/such/folder/report.prn' '$binary' /DEM DM"
e2e_print_report
e2e_give_up_printing
echo "ok"
