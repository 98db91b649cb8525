# `make test`'s run of one build's tests, in lines that fit an 80-column
# terminal, under a heading and with a closing line that name the build.
#
#   perl tools/run_tests.pl BUILD-FOLDER WORD TITLE JOBS
#
# Runs ctest --output-on-failure in BUILD-FOLDER. ctest pads every result line
# to the longest test name, over 100 characters here; each is printed as
# "  12/383 Passed     0.02 s  name" instead, the name cut to the line (a
# failing test's full name stays in ctest's list of failures). Everything
# else ctest prints, the output of a failing test among it, passes as it is.
# The closing line is "WORD: N passed, N failed, N skipped"; the exit status
# is ctest's.
use strict;
use warnings;

my ($build, $word, $title, $jobs) = @ARGV;
die "usage: perl tools/run_tests.pl BUILD-FOLDER WORD TITLE JOBS\n" unless defined $jobs;
$| = 1;

my $width = 79;
my %counts = (passed => 0, failed => 0, skipped => 0);

sub fitted {
  my ($text, $room) = @_;
  return length($text) <= $room ? $text : substr($text, 0, $room - 3) . '...';
}

print fitted("== $title: $build/, $jobs at a time ==", $width), "\n";
chdir $build or die "run_tests: no build folder $build: $!\n";
open(my $ctest, '-|', 'sh', '-c', 'exec ctest --output-on-failure -j "$1" 2>&1', 'ctest', $jobs)
  or die "run_tests: cannot run ctest: $!\n";
while (my $line = <$ctest>) {
  # The start of each test says nothing its result line does not.
  next if $line =~ /^\s*Start\s+\d+: /;
  # "  12/383 Test  #45: name ........   Passed    0.02 sec": a test's name
  # holds no blank, and the dots pad it.
  if ($line =~ m{^\s*(\d+/\d+)\s+Test\s+#\d+: (\S+)[ .]+(.*?)\s+([\d.]+) sec\s*$}) {
    my ($count, $name, $result, $seconds) = ($1, $2, $3, $4);
    my $kind = $result =~ /^Passed/ ? 'passed'
             : $result =~ /Skipped|Not Run|Disabled/ ? 'skipped'
             : 'failed';
    $counts{$kind}++;
    # "***Failed", "***Exception: SegFault", "***Timeout": the word alone.
    (my $shown = $result) =~ s/^\*+//;
    $shown =~ s/[: ].*//;
    my $head = sprintf('%9s %-9s %7.2f s  ', $count, $shown, $seconds);
    print $head, fitted($name, $width - length($head)), "\n";
    next;
  }
  print $line;
}
close($ctest);
my $status = $? >> 8;
$status = 1 if $status == 0 && $? != 0;
printf "%s: %d passed, %d failed, %d skipped\n", $word, @counts{qw(passed failed skipped)};
exit $status;
