import functools


def by_last_digits(a, b):
    order = a % 1000 - b % 1000
    return order if order != 0 else a - b


def main():
    total = 0
    seed = 1
    for _ in range(3):
        numbers = []
        for _ in range(100000):
            seed = (seed * 1103 + 12345) % 1000003
            numbers.append(seed)
        numbers.sort(key=functools.cmp_to_key(by_last_digits))
        for number in numbers[::100]:
            total = (total * 31 + number) % 1000003
    print(total)


main()
