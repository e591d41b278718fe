local sum = 0
for round = 0, 19 do
    local counts, seed = {}, round
    for _ = 1, 200000 do
        seed = (seed * 1103 + 12345) % 1000003
        local word = "word" .. seed % 20000
        counts[word] = (counts[word] or 0) + 1
    end
    for word, count in pairs(counts) do sum = sum + count * #word end
    for i = 0, 19999, 2 do counts["word" .. i] = nil end
    for _ in pairs(counts) do sum = sum + 1 end
end
print(sum)
