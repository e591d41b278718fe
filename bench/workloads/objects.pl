use strict;

package Point;
sub new { my ($class, $x, $y) = @_; return bless {x => $x, y => $y}, $class }
sub plus {
    my ($self, $other) = @_;
    return Point->new(($self->{x} + $other->{x}) % 1000, ($self->{y} + $other->{y}) % 999);
}

package Account;
sub new { my ($class) = @_; return bless {balance => 0}, $class }
sub fee { return 1 }
sub deposit {
    my ($self, $amount) = @_;
    $self->{balance} = ($self->{balance} + $amount - $self->fee) % 1000003;
}

package FreeAccount;
our @ISA = ("Account");
sub fee { return 0 }

package main;
my $position = Point->new(0, 0);
my $step = Point->new(3, 7);
my $paying = Account->new;
my $free = FreeAccount->new;
for (1 .. 2000000) {
    $position = $position->plus($step);
    $paying->deposit($position->{x} + 1);
    $free->deposit($position->{y});
}
print $paying->{balance} + $free->{balance}, "\n";
