-- A year of trading for the report benchmark: one large organization with 1,000,000 orders
-- in 2025 over four outlets (about two lines and one payment each), and a smaller neighbour
-- with 100,000 orders that the reports must skip. Generated entirely in SQL.
--
-- Mix of the large organization's orders: 85 % completed and paid, 5 % pending and unpaid,
-- 4 % partly paid, 3 % voided, 3 % completed then refunded; a payment in fifty is refunded.

\set ON_ERROR_STOP on
SET client_min_messages = warning;
SET maintenance_work_mem = '512MB';

\set big '00000000-0000-4000-8000-000000000001'
\set small '00000000-0000-4000-8000-000000000002'

INSERT INTO organizations (id, name, plan_type, created_at, updated_at)
VALUES (:'big', 'Bench Large', 'enterprise', now(), now()),
       (:'small', 'Bench Small', 'basic', now(), now());

INSERT INTO outlets (id, organization_id, name, created_at, updated_at)
SELECT ('00000000-0000-4000-8001-' || lpad(o::text, 12, '0'))::uuid,
       CASE WHEN o <= 4 THEN :'big'::uuid ELSE :'small'::uuid END,
       'Outlet ' || o, now(), now()
FROM generate_series(1, 5) o;

INSERT INTO categories (id, organization_id, name, created_at, updated_at)
SELECT ('00000000-0000-4000-8002-' || lpad(c::text, 12, '0'))::uuid,
       CASE WHEN c <= 20 THEN :'big'::uuid ELSE :'small'::uuid END,
       'Category ' || c, now(), now()
FROM generate_series(1, 25) c;

-- 200 products of the large organization (ids 1..200), 50 of the small one (201..250).
INSERT INTO products (id, organization_id, category_id, name, price, cost, created_at, updated_at)
SELECT ('00000000-0000-4000-8003-' || lpad(p::text, 12, '0'))::uuid,
       CASE WHEN p <= 200 THEN :'big'::uuid ELSE :'small'::uuid END,
       ('00000000-0000-4000-8002-' ||
        lpad((CASE WHEN p <= 200 THEN 1 + p % 20 ELSE 21 + p % 5 END)::text, 12, '0'))::uuid,
       'Product ' || p, 2 + (p % 40), 1 + (p % 40) * 0.4, now(), now()
FROM generate_series(1, 250) p;

INSERT INTO payment_methods (id, organization_id, name, type, created_at, updated_at)
SELECT ('00000000-0000-4000-8004-' || lpad(m::text, 12, '0'))::uuid,
       CASE WHEN m <= 4 THEN :'big'::uuid ELSE :'small'::uuid END,
       (ARRAY['Cash', 'Card', 'QR', 'Wallet', 'Cash'])[m],
       (ARRAY['cash', 'card', 'qr', 'digital_wallet', 'cash'])[m], now(), now()
FROM generate_series(1, 5) m;

-- Bulk load without the secondary indexes; schema.sql builds them again afterwards.
DO $$
DECLARE r record;
BEGIN
  FOR r IN SELECT indexname FROM pg_indexes
           WHERE tablename IN ('orders', 'order_items', 'payments') AND indexname NOT LIKE '%_pkey'
  LOOP
    EXECUTE format('DROP INDEX %I', r.indexname);
  END LOOP;
END $$;

-- Orders: n 1..1,000,000 of the large organization spread evenly over 2025, then 100,000 of
-- the small one. `kind` (n % 100) picks the state; the order number keeps n for the lines.
CREATE TEMP TABLE gen AS
SELECT n,
       n <= 1000000 AS big,
       timestamptz '2025-01-01 00:00:00+00'
         + ((CASE WHEN n <= 1000000 THEN n ELSE (n - 1000000) * 10 END) - 1)
           * interval '31.536 seconds' AS created_at,
       n % 100 AS kind,
       round((4 + (hashint4(n) & 255) / 4.0)::numeric, 2) AS subtotal
FROM generate_series(1, 1100000) n;

INSERT INTO orders (id, organization_id, outlet_id, user_id, customer_id, order_number,
                    order_type, status, subtotal, tax_amount, discount_amount, total_amount,
                    total_cost, payment_status, is_void, is_refund, created_at, updated_at)
SELECT gen_random_uuid(),
       CASE WHEN big THEN :'big'::uuid ELSE :'small'::uuid END,
       ('00000000-0000-4000-8001-' ||
        lpad((CASE WHEN big THEN 1 + n % 4 ELSE 5 END)::text, 12, '0'))::uuid,
       '00000000-0000-4000-8005-000000000001'::uuid,
       CASE WHEN n % 3 = 0 THEN NULL
            ELSE ('00000000-0000-4000-8006-' || lpad((n % 5000)::text, 12, '0'))::uuid END,
       'B-' || n,
       'dine_in',
       CASE WHEN kind < 85 OR kind >= 97 THEN 'completed'
            WHEN kind < 90 THEN 'pending' WHEN kind < 94 THEN 'ready' ELSE 'cancelled' END,
       subtotal,
       round(subtotal * 0.1, 2),
       CASE WHEN n % 10 = 0 THEN 1.00 ELSE 0 END,
       subtotal + round(subtotal * 0.1, 2) - CASE WHEN n % 10 = 0 THEN 1.00 ELSE 0 END,
       round(subtotal * 0.4, 2),
       CASE WHEN kind < 85 OR kind >= 97 THEN 'completed'
            WHEN kind < 90 THEN 'pending' WHEN kind < 94 THEN 'partial-refunded' ELSE 'pending' END,
       kind BETWEEN 94 AND 96,
       kind >= 97,
       created_at, created_at
FROM gen;

-- One to three lines per order (two on average), quantities 1..3, of 200 products.
-- Each line carries its order's organization and creation time, as the service writes them.
INSERT INTO order_items (id, order_id, product_id, quantity, unit_price, total_price, unit_cost,
                         total_cost, status, created_at, updated_at, organization_id,
                         order_created_at)
SELECT gen_random_uuid(), o.id,
       ('00000000-0000-4000-8003-' ||
        lpad((CASE WHEN o.organization_id = :'big'::uuid
                   THEN 1 + (hashint4(g.n * 7 + l) & 2147483647) % 200
                   ELSE 201 + (g.n + l) % 50 END)::text, 12, '0'))::uuid,
       1 + (g.n + l) % 3,
       round(o.subtotal / 4, 2),
       (1 + (g.n + l) % 3) * round(o.subtotal / 4, 2),
       round(o.subtotal / 10, 2),
       (1 + (g.n + l) % 3) * round(o.subtotal / 10, 2),
       'pending', o.created_at, o.created_at, o.organization_id, o.created_at
FROM gen g
JOIN orders o ON o.order_number = 'B-' || g.n
CROSS JOIN LATERAL generate_series(1, 1 + g.n % 3) l;

-- A payment five minutes after each paid or partly paid order, with its order's organization.
INSERT INTO payments (id, order_id, payment_method_id, amount, status, created_at, updated_at,
                      organization_id)
SELECT gen_random_uuid(), o.id,
       ('00000000-0000-4000-8004-' ||
        lpad((CASE WHEN o.organization_id = :'big'::uuid THEN 1 + g.n % 4 ELSE 5 END)::text,
             12, '0'))::uuid,
       CASE WHEN o.payment_status = 'completed' THEN o.total_amount ELSE round(o.total_amount / 2, 2) END,
       CASE WHEN g.n % 50 = 7 THEN 'refunded' ELSE 'completed' END,
       o.created_at + interval '5 minutes', o.created_at + interval '5 minutes', o.organization_id
FROM gen g
JOIN orders o ON o.order_number = 'B-' || g.n
WHERE o.payment_status IN ('completed', 'partial-refunded');
