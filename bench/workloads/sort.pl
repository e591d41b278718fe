use strict;

my ($sum, $seed) = (0, 1);
for (1 .. 15) {
    my @numbers;
    for (1 .. 100000) {
        $seed = ($seed * 1103 + 12345) % 1000003;
        push @numbers, $seed;
    }
    @numbers = sort { $a <=> $b } @numbers;
    for (my $i = 0; $i < 100000; $i += 100) { $sum = ($sum * 31 + $numbers[$i]) % 1000003 }
}
print "$sum\n";
