local sum = 0
for _ = 1, 200 do
    local pieces = {}
    for i = 0, 4999 do pieces[#pieces + 1] = "item " .. i .. "," end
    local text = table.concat(pieces)
    for part in text:gmatch("([^,]*),") do
        local upper = part:sub(1, 7):upper()
        if upper:find("M 1", 1, true) then sum = sum + 1 end
        sum = sum + #part:gsub("item", "entry")
    end
    for i = 1, 20000 do
        if text:byte(i) == 32 then sum = sum + 1 end
    end
end
print(sum)
