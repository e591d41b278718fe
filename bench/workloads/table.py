from html import escape


def render_row(number, product):
    kind = "even" if number % 2 == 0 else "odd"
    return (f'<tr class="{kind}"><td>{number}</td><td>{escape(product["name"])}</td><td>'
            f'{product["price"]:.2f}</td><td>{product["stock"]:05d}</td></tr>\n')


def main():
    products = [{"name": f"Nuts & bolts <size {i}>", "price": i * 1.25, "stock": i * 7 % 1000} for i in range(1000)]
    size = 0
    for _ in range(800):
        pieces = ["<table>\n"]
        for number, product in enumerate(products):
            pieces.append(render_row(number, product))
        size += len("".join(pieces) + "</table>\n")
    print(size)


main()
