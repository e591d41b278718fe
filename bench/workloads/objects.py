class Point:
    def __init__(self, x, y):
        self.x = x
        self.y = y

    def plus(self, other):
        return Point((self.x + other.x) % 1000, (self.y + other.y) % 999)


class Account:
    def __init__(self):
        self.balance = 0

    def fee(self):
        return 1

    def deposit(self, amount):
        self.balance = (self.balance + amount - self.fee()) % 1000003


class FreeAccount(Account):
    def fee(self):
        return 0


def main():
    position = Point(0, 0)
    step = Point(3, 7)
    paying = Account()
    free = FreeAccount()
    for _ in range(2000000):
        position = position.plus(step)
        paying.deposit(position.x + 1)
        free.deposit(position.y)
    print(paying.balance + free.balance)


main()
