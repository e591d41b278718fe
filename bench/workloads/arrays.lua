local sum = 0
for _ = 1, 40 do
    local list = {}
    for i = 0, 99999 do list[#list + 1] = i % 1000 end
    for i = 2, #list do list[i] = (list[i] + list[i - 1]) % 1000 end
    for _, item in ipairs(list) do sum = (sum + item) % 1000003 end
end
local size, matrix = 160, {}
for i = 1, size do
    local row = {}
    for j = 1, size do row[j] = (i + j - 2) % 10 end
    matrix[i] = row
end
for i = 1, size do
    for j = 1, size do
        for k = 1, size do sum = sum + matrix[i][k] * matrix[k][j] end
    end
end
print(sum)
