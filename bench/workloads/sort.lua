local sum, seed = 0, 1
for _ = 1, 15 do
    local numbers = {}
    for i = 1, 100000 do
        seed = (seed * 1103 + 12345) % 1000003
        numbers[i] = seed
    end
    table.sort(numbers)
    for i = 1, 100000, 100 do sum = (sum * 31 + numbers[i]) % 1000003 end
end
print(sum)
