local entities = {["&"] = "&amp;", ["<"] = "&lt;", [">"] = "&gt;", ['"'] = "&quot;"}

local function render_row(number, product)
    local class = number % 2 == 0 and "even" or "odd"
    return '<tr class="' .. class .. '"><td>' .. number .. "</td><td>" .. product.name:gsub('[&<>"]', entities)
        .. "</td><td>" .. ("%.2f"):format(product.price) .. "</td><td>" .. ("%05d"):format(product.stock)
        .. "</td></tr>\n"
end

local products = {}
for i = 0, 999 do
    products[#products + 1] = {name = "Nuts & bolts <size " .. i .. ">", price = i * 1.25, stock = i * 7 % 1000}
end
local bytes = 0
for _ = 1, 800 do
    local pieces = {"<table>\n"}
    for number, product in ipairs(products) do pieces[#pieces + 1] = render_row(number - 1, product) end
    bytes = bytes + #(table.concat(pieces) .. "</table>\n")
end
print(bytes)
