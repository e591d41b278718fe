use strict;

my $sum = 0;
for (1 .. 200) {
    my $text = "";
    for my $i (0 .. 4999) { $text .= "item " . $i . "," }
    for my $part (split /,/, $text, -1) {
        my $upper = uc substr($part, 0, 7);
        $sum++ if index($upper, "M 1") >= 0;
        $sum += length($part =~ s/item/entry/gr);
    }
    for my $i (0 .. 19999) { $sum++ if substr($text, $i, 1) eq " " }
}
print "$sum\n";
