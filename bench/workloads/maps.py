def main():
    total = 0
    for seed in range(20):
        counts = {}
        for _ in range(200000):
            seed = (seed * 1103 + 12345) % 1000003
            word = f"word{seed % 20000}"
            counts[word] = counts.get(word, 0) + 1
        for word, count in counts.items():
            total += count * len(word)
        for i in range(0, 20000, 2):
            counts.pop(f"word{i}", None)
        total += len(counts)
    print(total)


main()
