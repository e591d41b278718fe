use strict;

my $total = 0;
for my $row (0 .. 599) {
    for my $column (0 .. 599) {
        my $cr = $column / 200.0 - 2.0;
        my $ci = $row / 300.0 - 1.0;
        my ($x, $y, $n) = (0.0, 0.0, 0);
        while ($n < 100 && $x * $x + $y * $y <= 4.0) {
            my $t = $x * $x - $y * $y + $cr;
            $y = 2.0 * $x * $y + $ci;
            $x = $t;
            $n++;
        }
        $total += $n;
    }
}
print "$total\n";
