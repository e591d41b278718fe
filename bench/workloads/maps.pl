use strict;

my $sum = 0;
for my $round (0 .. 19) {
    my %counts;
    my $seed = $round;
    for (1 .. 200000) {
        $seed = ($seed * 1103 + 12345) % 1000003;
        $counts{"word" . $seed % 20000}++;
    }
    while (my ($word, $count) = each %counts) { $sum += $count * length $word }
    for (my $i = 0; $i < 20000; $i += 2) { delete $counts{"word$i"} }
    $sum += keys %counts;
}
print "$sum\n";
