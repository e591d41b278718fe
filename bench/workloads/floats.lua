local total = 0
for row = 0, 599 do
    for column = 0, 599 do
        local cr = column / 200.0 - 2.0
        local ci = row / 300.0 - 1.0
        local x, y, n = 0.0, 0.0, 0
        while n < 100 and x * x + y * y <= 4.0 do
            local t = x * x - y * y + cr
            y = 2.0 * x * y + ci
            x = t
            n = n + 1
        end
        total = total + n
    end
end
print(total)
