-- wrk script: the till's create-order-then-pay flow. Each connection alternates
-- POST /api/v1/orders and POST /api/v1/payments for the order it just created; run it with
-- one connection per thread (-t N -c N) so that each thread's state follows one connection.
-- Environment: BENCH_TOKEN, BENCH_OUTLET, BENCH_PRODUCT, BENCH_METHOD; with BENCH_SESSIONS set
-- (open register sessions of the outlet, comma-separated) both are taken on a session, thread i
-- using the i-th one (round robin): one session per thread is one till per connection.
local token = os.getenv("BENCH_TOKEN")
local outlet = os.getenv("BENCH_OUTLET")
local product = os.getenv("BENCH_PRODUCT")
local method = os.getenv("BENCH_METHOD")
local order_id, total = nil, nil
on_session = ""

local sessions = {}
for id in string.gmatch(os.getenv("BENCH_SESSIONS") or "", "[^,]+") do
  table.insert(sessions, id)
end
local threads = 0
setup = function(thread)
  if #sessions > 0 then
    thread:set("on_session", ',"register_session_id":"' .. sessions[threads % #sessions + 1] .. '"')
  end
  threads = threads + 1
end

wrk.headers["Authorization"] = "Bearer " .. token
wrk.headers["Content-Type"] = "application/json"

request = function()
  if order_id == nil then
    return wrk.format("POST", "/api/v1/orders", nil,
      '{"outlet_id":"' .. outlet .. '","order_type":"dine_in","order_items":[' ..
      '{"product_id":"' .. product .. '","quantity":1},' ..
      '{"product_id":"' .. product .. '","quantity":2},' ..
      '{"product_id":"' .. product .. '","quantity":3}]' .. on_session .. '}')
  end
  local body = '{"order_id":"' .. order_id .. '","payment_method_id":"' .. method ..
               '","amount":' .. total .. on_session .. '}'
  order_id = nil
  return wrk.format("POST", "/api/v1/payments", nil, body)
end

response = function(status, headers, body)
  local id = body:match('"data":{"id":"([%x%-]+)"')
  local amount = body:match('"total_amount":([%d%.]+)')
  if id ~= nil and amount ~= nil and body:find('"order_number"') then
    order_id, total = id, amount
  end
end
