-- wrk script of the till's write flows (bench/run.sh), TILL_FLOW one of:
--   order  POST /api/v1/orders: an order of 3 lines, in outlet n mod TILL_OUTLETS;
--   pay    POST /api/v1/payments: the completing payment of a seeded order, each request its
--          own: thread i of TILL_THREADS pays orders TILL_BASE + (i-1)*TILL_PER + 1, 2, ...;
--   step   both, one after the other: the order, then its payment (one connection per thread,
--          -t N -c N, so that a thread's state follows its connection);
--   till   the step as one till per connection: thread i sells in outlet i mod TILL_OUTLETS
--          only;
--   session the till step taken on a register session: thread i names open session
--          uuid(0x31, i) (of outlet i mod TILL_OUTLETS) in both requests.
-- Ids are written as the seed writes them: uuid(slot, n) = %08x-0000-4000-8000-%012d.
local flow = os.getenv("TILL_FLOW")
local token = os.getenv("TILL_TOKEN")
local method = os.getenv("TILL_METHOD")
local total = os.getenv("TILL_TOTAL")
local outlets = tonumber(os.getenv("TILL_OUTLETS"))
local base = tonumber(os.getenv("TILL_BASE") or "0")
local per = tonumber(os.getenv("TILL_PER") or "0")
local products = {os.getenv("TILL_PRODUCT1"), os.getenv("TILL_PRODUCT2"), os.getenv("TILL_PRODUCT3")}

local function uuid(slot, n)
  return string.format("%08x-0000-4000-8000-%012d", slot, n)
end

local threads = 0
function setup(thread)
  thread:set("index", threads)
  threads = threads + 1
end

local n, pending, on_session
function init(args)
  n = base + index * per
  if flow == "session" then
    on_session = ',"register_session_id":"' .. uuid(0x31, index) .. '"'
  end
end

wrk.headers["Authorization"] = "Bearer " .. token
wrk.headers["Content-Type"] = "application/json"

local function order_body(outlet)
  return '{"outlet_id":"' .. uuid(0x20, outlet) .. '","order_type":"dine_in","order_items":[' ..
    '{"product_id":"' .. products[1] .. '","quantity":1},' ..
    '{"product_id":"' .. products[2] .. '","quantity":2},' ..
    '{"product_id":"' .. products[3] .. '","quantity":3}]' .. (on_session or "") .. '}'
end

local function payment_body(order_id)
  return '{"order_id":"' .. order_id .. '","payment_method_id":"' .. method .. '","amount":' ..
    total .. (on_session or "") .. '}'
end

request = function()
  if pending ~= nil then
    local body = payment_body(pending)
    pending = nil
    return wrk.format("POST", "/api/v1/payments", nil, body)
  end
  n = n + 1
  if flow == "pay" then
    return wrk.format("POST", "/api/v1/payments", nil, payment_body(uuid(0x10, n)))
  end
  if flow == "till" or flow == "session" then
    return wrk.format("POST", "/api/v1/orders", nil, order_body(index % outlets))
  end
  return wrk.format("POST", "/api/v1/orders", nil, order_body((n + index * 37) % outlets))
end

if flow ~= "order" and flow ~= "pay" then
  response = function(status, headers, body)
    if status == 200 and body:find('"order_number"', 1, true) then
      pending = body:match('"data":{"id":"([%x%-]+)"')
    end
  end
end
