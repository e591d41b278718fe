local Point = {}
Point.__index = Point
function Point.new(x, y) return setmetatable({x = x, y = y}, Point) end
function Point:plus(other) return Point.new((self.x + other.x) % 1000, (self.y + other.y) % 999) end

local Account = {}
Account.__index = Account
function Account:new() return setmetatable({balance = 0}, self) end
function Account:fee() return 1 end
function Account:deposit(amount) self.balance = (self.balance + amount - self:fee()) % 1000003 end

local FreeAccount = setmetatable({}, Account)
FreeAccount.__index = FreeAccount
function FreeAccount:fee() return 0 end

local position, step = Point.new(0, 0), Point.new(3, 7)
local paying, free = Account:new(), FreeAccount:new()
for _ = 1, 2000000 do
    position = position:plus(step)
    paying:deposit(position.x + 1)
    free:deposit(position.y)
end
print(paying.balance + free.balance)
