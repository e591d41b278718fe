use strict;

my $sum = 0;
for (1 .. 40) {
    my @list;
    for my $i (0 .. 99999) { push @list, $i % 1000 }
    for my $i (1 .. $#list) { $list[$i] = ($list[$i] + $list[$i - 1]) % 1000 }
    for my $item (@list) { $sum = ($sum + $item) % 1000003 }
}
my $last = 159;
my @matrix = map { my $i = $_; [map { ($i + $_) % 10 } 0 .. $last] } 0 .. $last;
for my $i (0 .. $last) {
    for my $j (0 .. $last) {
        for my $k (0 .. $last) { $sum += $matrix[$i][$k] * $matrix[$k][$j] }
    }
}
print "$sum\n";
