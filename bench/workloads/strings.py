def main():
    total = 0
    for _ in range(200):
        text = ""
        for i in range(5000):
            text += f"item {i},"
        for part in text.split(","):
            upper = part[:7].upper()
            if "M 1" in upper:
                total += 1
            total += len(part.replace("item", "entry"))
        for i in range(20000):
            if text[i] == " ":
                total += 1
    print(total)


main()
