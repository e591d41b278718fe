def main():
    total = 0
    for row in range(600):
        for column in range(600):
            cr = column / 200.0 - 2.0
            ci = row / 300.0 - 1.0
            x = y = 0.0
            n = 0
            while n < 100 and x * x + y * y <= 4.0:
                t = x * x - y * y + cr
                y = 2.0 * x * y + ci
                x = t
                n += 1
            total += n
    print(total)


main()
