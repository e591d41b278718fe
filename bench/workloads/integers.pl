use strict;

my $sum = 0;
for my $i (1 .. 3000) {
    for my $j (1 .. 3000) {
        $sum = ($sum + $i * $j) % 1000003;
        $sum ^= $i if ($j & 7) == 0;
    }
}
my $longest = 0;
for my $start (1 .. 49999) {
    my $steps = 0;
    for (my $n = $start; $n != 1; $steps++) { $n = $n % 2 == 0 ? $n >> 1 : 3 * $n + 1 }
    $longest = $steps if $steps > $longest;
}
print $sum + $longest, "\n";
