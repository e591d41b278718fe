use strict;

sub by_last_digits { $a % 1000 - $b % 1000 || $a - $b }

my ($sum, $seed) = (0, 1);
for (1 .. 3) {
    my @numbers;
    for (1 .. 100000) {
        $seed = ($seed * 1103 + 12345) % 1000003;
        push @numbers, $seed;
    }
    @numbers = sort by_last_digits @numbers;
    for (my $i = 0; $i < 100000; $i += 100) { $sum = ($sum * 31 + $numbers[$i]) % 1000003 }
}
print "$sum\n";
