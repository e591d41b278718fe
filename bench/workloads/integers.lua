local sum = 0
for i = 1, 3000 do
    for j = 1, 3000 do
        sum = (sum + i * j) % 1000003
        if j & 7 == 0 then sum = sum ~ i end
    end
end
local longest = 0
for start = 1, 49999 do
    local steps, n = 0, start
    while n ~= 1 do
        if n % 2 == 0 then n = n >> 1 else n = 3 * n + 1 end
        steps = steps + 1
    end
    if steps > longest then longest = steps end
end
print(sum + longest)
