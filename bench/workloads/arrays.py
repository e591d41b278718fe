def main():
    total = 0
    for _ in range(40):
        items = []
        for i in range(100000):
            items.append(i % 1000)
        for i in range(1, len(items)):
            items[i] = (items[i] + items[i - 1]) % 1000
        for item in items:
            total = (total + item) % 1000003
    size = 160
    matrix = [[(i + j) % 10 for j in range(size)] for i in range(size)]
    for i in range(size):
        for j in range(size):
            for k in range(size):
                total += matrix[i][k] * matrix[k][j]
    print(total)


main()
