local function by_last_digits(a, b)
    local order = a % 1000 - b % 1000
    if order ~= 0 then return order < 0 end
    return a < b
end

local sum, seed = 0, 1
for _ = 1, 3 do
    local numbers = {}
    for i = 1, 100000 do
        seed = (seed * 1103 + 12345) % 1000003
        numbers[i] = seed
    end
    table.sort(numbers, by_last_digits)
    for i = 1, 100000, 100 do sum = (sum * 31 + numbers[i]) % 1000003 end
end
print(sum)
