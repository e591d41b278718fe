use strict;

my %entities = ("&" => "&amp;", "<" => "&lt;", ">" => "&gt;", '"' => "&quot;");

sub render_row {
    my ($number, $product) = @_;
    my $class = $number % 2 == 0 ? "even" : "odd";
    return "<tr class=\"$class\"><td>$number</td><td>" . $product->{name} =~ s/([&<>"])/$entities{$1}/gr . "</td><td>"
        . sprintf("%.2f", $product->{price}) . "</td><td>" . sprintf("%05d", $product->{stock}) . "</td></tr>\n";
}

my @products = map { {name => "Nuts & bolts <size $_>", price => $_ * 1.25, stock => $_ * 7 % 1000} } 0 .. 999;
my $bytes = 0;
for (1 .. 800) {
    my $html = "<table>\n";
    for my $number (0 .. $#products) { $html .= render_row($number, $products[$number]) }
    $bytes += length($html . "</table>\n");
}
print "$bytes\n";
