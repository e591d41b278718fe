def main():
    total = 0
    for i in range(1, 3001):
        for j in range(1, 3001):
            total = (total + i * j) % 1000003
            if j & 7 == 0:
                total ^= i
    longest = 0
    for start in range(1, 50000):
        steps = 0
        n = start
        while n != 1:
            n = n >> 1 if n % 2 == 0 else 3 * n + 1
            steps += 1
        if steps > longest:
            longest = steps
    print(total + longest)


main()
