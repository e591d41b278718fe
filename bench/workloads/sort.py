def main():
    total = 0
    seed = 1
    for _ in range(15):
        numbers = []
        for _ in range(100000):
            seed = (seed * 1103 + 12345) % 1000003
            numbers.append(seed)
        numbers.sort()
        for number in numbers[::100]:
            total = (total * 31 + number) % 1000003
    print(total)


main()
